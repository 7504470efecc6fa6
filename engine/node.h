// Scene graph: Node, Layer, Scene and Sprite.
//
// Nodes are shared_ptr-owned by their parent; game code keeps plain pointers as
// non-owning references. A node "runs" while it is attached to the director's
// running scene, or to the scene it is fading out: only running nodes get
// actions, timers and updates, and only those of the running scene get input.
// Actions, timers and listeners belong to their node and die with it, so nothing
// can fire for a node that was removed or destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geom.h"

namespace fw {

class Action;
class Texture;
struct DrawList;
using ActionPtr = std::unique_ptr<Action>;

namespace detail {
struct ActionRun;
struct TimerRun;
struct UpdateRun;
}  // namespace detail

class Node : public std::enable_shared_from_this<Node> {
public:
    static std::shared_ptr<Node> create();
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Called once by create(); a false return makes create() return null.
    virtual bool init() { return true; }

    // --- transform and look ---
    void setPosition(Vec2 p) { position_ = p; moved(); }
    void setPosition(float x, float y) { position_ = {x, y}; moved(); }
    Vec2 getPosition() const { return position_; }
    void setPositionX(float x) { position_.x = x; moved(); }
    void setPositionY(float y) { position_.y = y; moved(); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setAnchorPoint(Vec2 a) { anchor_ = a; resized(); }
    Vec2 getAnchorPoint() const { return anchor_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; rescaled(); }
    void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; rescaled(); }
    void setScaleX(float s) { scaleX_ = s; rescaled(); }
    void setScaleY(float s) { scaleY_ = s; rescaled(); }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Degrees; positive turns clockwise on screen.
    void setRotation(float deg) { rotation_ = deg; moved(); }
    float getRotation() const { return rotation_; }
    // 0..255, clamped.
    void setOpacity(int o);
    int getOpacity() const { return opacity_; }
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // When set, the position names the bottom-left corner and stays there when the
    // node is scaled; rotation still turns around the anchor (layers work this way).
    void setIgnoreAnchorForPosition(bool v) { ignoreAnchor_ = v; rescaled(); }
    bool isIgnoreAnchorForPosition() const { return ignoreAnchor_; }
    void setContentSize(Size s) { contentSize_ = s; pictureFits_ = false; resized(); }
    Size getContentSize() const { return contentSize_; }
    void setTag(int t) { tag_ = t; }
    int getTag() const { return tag_; }
    void setName(const std::string& n) { name_ = n; }
    const std::string& getName() const { return name_; }

    // --- children ---
    // Children draw by z, then by order of adding; negative z draws behind the parent.
    void addChild(std::shared_ptr<Node> child, int z = 0);
    template <class T>
    T* add(std::shared_ptr<T> child, int z = 0) {
        T* raw = child.get();
        if (raw) addChild(std::move(child), z);
        return raw;
    }
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return z_; }
    void removeFromParent();
    void removeChild(Node* child);
    void removeAllChildren();
    Node* getParent() const { return parent_; }
    const std::vector<std::shared_ptr<Node>>& getChildren() const { return children_; }
    Node* getChildByName(const std::string& name) const;
    // Children in drawing order (z, then order of adding).
    std::vector<Node*> sortedChildren() const;

    // --- transforms ---
    // Kept from one call to the next until the node's position, anchor, scale,
    // rotation or content size changes.
    const Affine& nodeToParentTransform() const { return transformDirty_ ? computeTransform() : transform_; }
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    // The content rectangle through nodeToParentTransform, axis-aligned, in parent coordinates.
    Rect getBoundingBox() const;

    // --- actions ---
    Action* runAction(ActionPtr action);
    void stopAllActions();
    int getNumberOfRunningActions() const;

    // --- scheduling ---
    // One-shot call-back after `delay` seconds of running time.
    void scheduleOnce(std::function<void()> fn, float delay);
    void unscheduleAllCallbacks();
    // Calls update(dt) every frame while running.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) { (void)dt; }

    // --- life in the running scene ---
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onExit();

    // --- drawing ---
    // Adds this node (and its subtree) to the draw list; `parent` is the parent's world transform.
    void visit(DrawList& out, const Affine& parent);
    // Draws this node's own content only.
    virtual void draw(DrawList& out, const Affine& world) { (void)out; (void)world; }
    // File name of the picture this node shows, empty for none.
    virtual std::string pictureName() const { return {}; }

    // Class name as the dump shows it.
    std::string className() const;

private:
    friend class Scheduler;
    friend class Sprite;
    void sortChildrenIfNeeded() const;
    void moved() { transformDirty_ = true; }
    void rescaled() { unscaled_ = scaleX_ == 1 && scaleY_ == 1 && !ignoreAnchor_; moved(); }
    void resized() { anchorAt_ = {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height}; moved(); }
    const Affine& computeTransform() const;
    // computeTransform()'s work, inlined where every frame does it.
    void refreshTransform() const;
    // Draws the children, in order around this node's own content drawn with `world`.
    void visitWith(DrawList& out, const Affine& world);

    Node* parent_ = nullptr;
    std::uint64_t arrival_ = 0;
    int tag_ = -1;
    std::string name_;
    mutable std::vector<Node*> sorted_;
    std::vector<std::shared_ptr<detail::ActionRun>> actions_;
    std::vector<std::shared_ptr<detail::TimerRun>> timers_;
    std::shared_ptr<detail::UpdateRun> updateRun_;

    Vec2 anchor_{0, 0};
    float scaleX_ = 1, scaleY_ = 1;
    Size contentSize_;

    // What every frame reads comes last, next to what a subclass draws with: the
    // scheduler's check, the transform, the visit.
    Vec2 position_;
    float rotation_ = 0;
    int opacity_ = 255;
    bool visible_ = true;
    bool ignoreAnchor_ = false;
    bool running_ = false;
    mutable bool transformDirty_ = true;
    mutable bool childrenDirty_ = false;
    bool updateScheduled_ = false;
    bool drawsPicture_ = false;  // a Sprite: the visit draws it directly
    bool pictureFits_ = false;   // a Sprite's picture is decoded, shown and of the content size
    bool unscaled_ = true;       // scale 1 and placed by the anchor: the transform is a turn and a shift
    int z_ = 0;
    Vec2 anchorAt_{0, 0};                  // the anchor in points: anchor_ times the content size
    mutable Affine transform_;             // to the parent, while !transformDirty_
    mutable float sinCosOf_ = 0;           // the rotation sin_ and cos_ belong to
    mutable float sin_ = 0, cos_ = 1;
    std::vector<std::shared_ptr<Node>> children_;
};

// A full-window node placed by its bottom-left corner that can take back-key input.
class Layer : public Node {
public:
    static std::shared_ptr<Layer> create();
    bool init() override;
    // Key input for this layer: while on, onKeyReleased receives released keys.
    void setKeypadEnabled(bool on);
    bool isKeypadEnabled() const { return keypad_ != nullptr; }
    virtual void onKeyReleased(int keyCode) { (void)keyCode; }

private:
    std::shared_ptr<struct KeyListener> keypad_;
};

// The root of a tree the director runs.
class Scene : public Node {
public:
    static std::shared_ptr<Scene> create();
    bool init() override;
    // The game is leaving this scene (the director replaces it, or the game took a back
    // press that will): its actions, timers and updates go on through its fade-out,
    // but from now on start no sound and call no service (Engine::actingForLeftScene()).
    void markLeft() { left_ = true; }
    bool isLeft() const { return left_; }

private:
    bool left_ = false;
};

// A node that shows one picture, centred on its anchor (0.5, 0.5) by default.
class Sprite final : public Node {
public:
    Sprite() { drawsPicture_ = true; }
    static std::shared_ptr<Sprite> create(const std::string& file);
    // Changes the picture; the content size becomes the new picture's size.
    void setTexture(const std::string& file);
    const std::string& getFile() const { return file_; }
    std::string pictureName() const override { return file_; }
    void draw(DrawList& out, const Affine& world) override;

private:
    friend class Node;
    // draw(), which the visit calls without a virtual call.
    void drawPicture(DrawList& out, const Affine& world);
    // Its checks before the picture fits: a picture still decoding, the one shown last, the size.
    [[gnu::noinline]] void drawPictureChecked(DrawList& out, const Affine& world, std::uint8_t alpha);
    // While the picture decodes: false when nothing can be drawn this frame.
    [[gnu::noinline]] bool waitForPicture(DrawList& out);
    float pictureW_ = 0, pictureH_ = 0;  // the picture's size, while pictureFits_
    std::shared_ptr<Texture> texture_;
    std::shared_ptr<Texture> shown_;  // the picture last drawn, kept while a new one decodes
    std::string file_;
};

namespace detail {
// While a node is built it acts for no scene: a scene built inside a call-back of a
// scene being left (its back button's) plays and calls what its own build does.
class OwnBuild {
public:
    OwnBuild();
    ~OwnBuild();
    OwnBuild(const OwnBuild&) = delete;
    OwnBuild& operator=(const OwnBuild&) = delete;

private:
    const Node* caller_ = nullptr;
};
}  // namespace detail

// Builds and initialises a node of type T; null when init() fails.
template <class T, class... Args>
std::shared_ptr<T> makeNode(Args&&... args) {
    auto n = std::make_shared<T>(std::forward<Args>(args)...);
    detail::OwnBuild own;
    if (!n->init()) return nullptr;
    return n;
}

}  // namespace fw
