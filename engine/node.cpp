// Scene graph nodes, layers, scenes and sprites.
#include "node.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "action.h"
#include "engine.h"
#include "render.h"
#include "scheduler.h"

namespace fw {

// ---------------------------------------------------------------- Node

std::shared_ptr<Node> Node::create() { return makeNode<Node>(); }

Node::Node() = default;

Node::~Node() {
    for (auto& c : children_) c->parent_ = nullptr;
    // The scheduler may still hold these runs: they must not reach this node again.
    for (auto& r : actions_) r->orphan();
    for (auto& t : timers_) t->orphan();
    if (updateRun_) updateRun_->orphan();
}

void Node::setOpacity(int o) { opacity_ = std::clamp(o, 0, 255); }

void Node::addChild(std::shared_ptr<Node> child, int z) {
    if (!child || child.get() == this) return;
    if (child->parent_) {
        fw::log("Node: '%s' already has a parent; not added again", child->name_.c_str());
        return;
    }
    child->parent_ = this;
    child->z_ = z;
    child->arrival_ = Engine::exists() ? Engine::get().nextSerial() : 0;
    children_.push_back(child);
    childrenDirty_ = true;
    if (running_) child->onEnter();
}

void Node::setLocalZOrder(int z) {
    z_ = z;
    if (parent_) parent_->childrenDirty_ = true;
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::removeChild(Node* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const std::shared_ptr<Node>& c) { return c.get() == child; });
    if (it == children_.end()) return;
    std::shared_ptr<Node> keep = *it;  // lives until this function returns
    // Removed from inside a step of the scheduler (its own action, perhaps): it
    // lives until the step is over.
    if (Engine::exists()) Engine::get().scheduler().keepWhileTicking(keep);
    if (keep->running_) keep->onExit();
    keep->parent_ = nullptr;
    children_.erase(it);
    childrenDirty_ = true;
}

void Node::removeAllChildren() {
    auto old = std::move(children_);
    children_.clear();
    childrenDirty_ = true;
    for (auto& c : old) {
        if (c->running_) c->onExit();
        c->parent_ = nullptr;
        if (Engine::exists()) Engine::get().scheduler().keepWhileTicking(c);
    }
}

Node* Node::getChildByName(const std::string& name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

void Node::sortChildrenIfNeeded() const {
    if (!childrenDirty_ && sorted_.size() == children_.size()) return;
    sorted_.clear();
    for (auto& c : children_) sorted_.push_back(c.get());
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const Node* a, const Node* b) {
        if (a->z_ != b->z_) return a->z_ < b->z_;
        return a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

std::vector<Node*> Node::sortedChildren() const {
    sortChildrenIfNeeded();
    return sorted_;
}

// ---------------------------------------------------------------- transforms

const Affine& Node::computeTransform() const {
    refreshTransform();
    return transform_;
}

[[gnu::always_inline]] inline void Node::refreshTransform() const {
    // First, so that nothing else is held across the call.
    if (rotation_ != sinCosOf_) {
        const float r = degToRad(rotation_);
        sin_ = std::sin(r);
        cos_ = std::cos(r);
        sinCosOf_ = rotation_;
    }
    transformDirty_ = false;
    const Vec2 ap = anchorAt_;
    const float cs = cos_, sn = sin_;
    Affine& t = transform_;
    if (unscaled_) {
        // What the general case below gives with scale 1 and the anchor placed: the
        // same floats, without the products by 1.
        t.a = cs;
        t.b = -sn;
        t.c = sn;
        t.d = cs;
        t.tx = position_.x - (cs * ap.x + sn * ap.y);
        t.ty = position_.y - (-sn * ap.x + cs * ap.y);
        return;
    }
    Vec2 pos = position_;
    if (ignoreAnchor_) pos = pos + Vec2(ap.x * scaleX_, ap.y * scaleY_);
    // Clockwise rotation in a y-up frame.
    t.a = cs * scaleX_;
    t.b = -sn * scaleX_;
    t.c = sn * scaleY_;
    t.d = cs * scaleY_;
    t.tx = pos.x - (t.a * ap.x + t.c * ap.y);
    t.ty = pos.y - (t.b * ap.x + t.d * ap.y);
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Affine Node::worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const { return worldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const { return nodeToWorldTransform().apply(nodePoint); }

Rect Node::getBoundingBox() const {
    return nodeToParentTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// ---------------------------------------------------------------- actions and timers

Action* Node::runAction(ActionPtr action) {
    if (!action) return nullptr;
    auto run = std::make_shared<detail::ActionRun>();
    run->node = this;
    run->action = std::move(action);
    Action* raw = run->action.get();
    actions_.push_back(run);
    Engine::get().scheduler().addAction(run);
    return raw;
}

void Node::stopAllActions() {
    for (auto& r : actions_) {
        r->finish();
        r->action->stop();
    }
    actions_.clear();
}

int Node::getNumberOfRunningActions() const {
    int n = 0;
    for (auto& r : actions_)
        if (!r->finished) ++n;
    return n;
}

void Node::scheduleOnce(std::function<void()> fn, float delay) {
    auto run = std::make_shared<detail::TimerRun>();
    run->node = this;
    run->fn = std::move(fn);
    run->delay = delay;
    timers_.push_back(run);
    Engine::get().scheduler().addTimer(run);
}

void Node::unscheduleAllCallbacks() {
    for (auto& t : timers_) t->finish();
    timers_.clear();
    unscheduleUpdate();
}

void Node::scheduleUpdate() {
    if (updateRun_) return;
    updateRun_ = std::make_shared<detail::UpdateRun>();
    updateRun_->node = this;
    Engine::get().scheduler().addUpdate(updateRun_);
}

void Node::unscheduleUpdate() {
    if (updateRun_) updateRun_->finish();
    updateRun_.reset();
}

void Node::onEnter() {
    running_ = true;
    // Children may be added or removed by a child's onEnter.
    auto kids = children_;
    for (auto& c : kids)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onExit() {
    running_ = false;
    auto kids = children_;
    for (auto& c : kids)
        if (c->running_) c->onExit();
}

// ---------------------------------------------------------------- drawing

// A sprite's drawing sits here, ahead of the visit that draws sprites with it.

// How long drawing in the window may wait for a new sprite's picture before the
// frame is held back instead.
constexpr double kDrawWaitSeconds = 0.003;

[[gnu::always_inline]] inline void Sprite::drawPicture(DrawList& out, const Affine& world) {
    if (getOpacity() == 0) return;
    const auto alpha = static_cast<std::uint8_t>(getOpacity());  // kept in 0..255
    // Most frames: the picture is decoded, shown already and of the content size.
    if (pictureFits_) {
        pushQuad(out, *texture_, pictureW_, pictureH_, world, alpha);
        return;
    }
    drawPictureChecked(out, world, alpha);
}

void Sprite::drawPictureChecked(DrawList& out, const Affine& world, std::uint8_t alpha) {
    if (!texture_) return;
    if (texture_->pending && !waitForPicture(out)) return;
    if (shown_ != texture_ && !texture_->pending) shown_ = texture_;
    const Texture& tex = *shown_;
    // The picture's pixel rectangle is stretched over the content size.
    const Size cs = getContentSize();
    if (cs.width == tex.width && cs.height == tex.height) {
        // A decoded picture keeps its size: until the picture or the content size
        // changes, this is what every frame draws.
        if (shown_ == texture_ && !tex.pending) {
            pictureFits_ = true;
            pictureW_ = static_cast<float>(tex.width);
            pictureH_ = static_cast<float>(tex.height);
        }
        pushQuad(out, tex, world, alpha);
        return;
    }
    Affine fit;
    fit.a = tex.width ? cs.width / tex.width : 0;
    fit.d = tex.height ? cs.height / tex.height : 0;
    pushQuad(out, tex, world * fit, alpha);
}

void Node::visit(DrawList& out, const Affine& parent) {
    if (visible_) visitWith(out, parent * nodeToParentTransform());
}

void Node::visitWith(DrawList& out, const Affine& world) {
    if (children_.empty()) {
        draw(out, world);
        return;
    }
    sortChildrenIfNeeded();
    const auto& order = sorted_;  // drawing never changes the tree
    const size_t n = order.size();
    size_t i = 0;
    for (; i < n && order[i]->z_ < 0; ++i) order[i]->visit(out, world);
    draw(out, world);
    // Scenes and full-window layers at rest map their children as they are.
    const bool asIs = world.isIdentity();
    Affine mapped;
    for (; i < n; ++i) {
        Node* c = order[i];
        if (!c->visible_) continue;
        if (c->transformDirty_) c->refreshTransform();
        const Affine& w = asIs ? c->transform_ : (mapped = world * c->transform_);
        // Leaves, most of a tree, draw straight away; sprites without a virtual call.
        if (!c->children_.empty()) c->visitWith(out, w);
        else if (c->drawsPicture_) static_cast<Sprite*>(c)->drawPicture(out, w);
        else c->draw(out, w);
    }
}

// Read straight from the compiler's name of the type (N2fw6SpriteE is fw::Sprite): the
// last of its nested names, without template arguments. A name of another shape (a
// local class) stays as the compiler spells it. No demangler: it would weigh more than
// the rest of this file in the browser build.
std::string Node::className() const {
    const char* mangled = typeid(*this).name();
    const char* p = mangled;
    const bool nested = *p == 'N';
    if (nested) ++p;
    if (nested && p[0] == 'S' && p[1] == 't') p += 2;  // std::
    std::string last;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(p, &end, 10);
        if (n == 0 || std::strlen(end) < n) return mangled;
        last.assign(end, n);
        p = end + n;
        if (*p == 'I') return last;  // its template arguments follow
    }
    if (last.empty() || *p != (nested ? 'E' : '\0')) return mangled;
    return last;
}

// ---------------------------------------------------------------- Layer, Scene

// Layers and scenes cover the window and are placed by their bottom-left corner.
static bool coverWindow(Node& n) {
    n.setIgnoreAnchorForPosition(true);
    n.setAnchorPoint({0.5f, 0.5f});
    n.setContentSize(Engine::exists() ? Engine::get().director().getWinSize() : Size(768, 1024));
    return true;
}

std::shared_ptr<Layer> Layer::create() { return makeNode<Layer>(); }

bool Layer::init() { return coverWindow(*this); }

void Layer::setKeypadEnabled(bool on) {
    if (on == (keypad_ != nullptr)) return;
    if (!on) {
        Engine::get().events().removeListener(keypad_);
        keypad_.reset();
        return;
    }
    keypad_ = KeyListener::create();
    keypad_->onKeyReleased = [this](int code, Event*) { onKeyReleased(code); };
    Engine::get().events().addListenerWithSceneGraphPriority(keypad_, this);
}

std::shared_ptr<Scene> Scene::create() { return makeNode<Scene>(); }

detail::OwnBuild::OwnBuild() {
    if (Engine::exists()) caller_ = Engine::get().scheduler().actFor(nullptr);
}

detail::OwnBuild::~OwnBuild() {
    if (Engine::exists()) Engine::get().scheduler().actFor(caller_);
}

bool Scene::init() { return coverWindow(*this); }

// ---------------------------------------------------------------- Sprite

std::shared_ptr<Sprite> Sprite::create(const std::string& file) {
    auto s = makeNode<Sprite>();
    s->setAnchorPoint({0.5f, 0.5f});
    s->setTexture(file);
    return s;
}

void Sprite::setTexture(const std::string& file) {
    file_ = file;
    texture_ = Engine::get().textures().get(file);
    pictureFits_ = false;
    setContentSize(Size(static_cast<float>(texture_->width), static_cast<float>(texture_->height)));
}

bool Sprite::waitForPicture(DrawList& out) {
    // Replays wait for the picture; the window keeps showing the previous one
    // meanwhile, and says so when there is none.
    TextureCache& cache = Engine::get().textures();
    if (cache.options().waitToDraw) {
        cache.wait(*texture_);
    } else if (!shown_ && (out.missing || !cache.waitFor(*texture_, kDrawWaitSeconds))) {
        // Once a frame is held back, nothing else waits in it.
        out.missing = true;
        return false;
    }
    return true;
}

void Sprite::draw(DrawList& out, const Affine& world) { drawPicture(out, world); }

}  // namespace fw
