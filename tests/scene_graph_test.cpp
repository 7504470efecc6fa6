// Transforms, bounding boxes, drawing order and the director's scene changes.
#include <functional>

#include "engine/action.h"
#include "engine/render.h"
#include "engine_fixture.h"

using namespace fw;

// Node types of each shape the compiler names: global, in a namespace of ours, unnamed,
// a template.
class Plain : public Node {};

namespace fwtest_names {
class Badge : public Node {};
}  // namespace fwtest_names

namespace {

class Hidden : public Node {};
template <int N>
class Tagged : public Node {};

class SceneGraphTest : public fwtest::EngineTest {};

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.minX(), x, 1e-3);
    EXPECT_NEAR(r.minY(), y, 1e-3);
    EXPECT_NEAR(r.size.width, w, 1e-3);
    EXPECT_NEAR(r.size.height, h, 1e-3);
}

TEST_F(SceneGraphTest, BoundingBoxesOfMirroredRotatedAndScaledSprites) {
    auto* s = scene_->add(Sprite::create("a.png"));  // 100 x 50, anchor centre
    s->setPosition(200, 300);
    expectRect(s->getBoundingBox(), 150, 275, 100, 50);
    s->setScale(-1, 1);  // mirrored: same box
    expectRect(s->getBoundingBox(), 150, 275, 100, 50);
    s->setScale(1, 1);
    s->setRotation(90);  // quarter turn: width and height swap
    expectRect(s->getBoundingBox(), 175, 250, 50, 100);
    s->setRotation(0);
    s->setScale(2, 0.5f);
    s->setAnchorPoint({0, 0});
    expectRect(s->getBoundingBox(), 200, 300, 200, 25);
}

// Each change from scale 1, where the transform is only turned and shifted, and back.
TEST_F(SceneGraphTest, BoundingBoxesFollowEachChangeFromScaleOne) {
    auto* s = scene_->add(Sprite::create("a.png"));  // 100 x 50, anchor centre
    s->setPosition(200, 300);
    const struct {
        const char* what;
        std::function<void(Node&)> apply;
        Rect box;
    } steps[] = {
        {"as made", [](Node&) {}, {150, 275, 100, 50}},
        {"scale", [](Node& n) { n.setScale(1.5f); }, {125, 262.5f, 150, 75}},
        {"scale back to 1", [](Node& n) { n.setScale(1); }, {150, 275, 100, 50}},
        {"scale x", [](Node& n) { n.setScaleX(2); }, {100, 275, 200, 50}},
        {"scale x back, scale y", [](Node& n) { n.setScaleX(1); n.setScaleY(2); }, {150, 250, 100, 100}},
        {"scale y back", [](Node& n) { n.setScaleY(1); }, {150, 275, 100, 50}},
        {"placed by the corner", [](Node& n) { n.setIgnoreAnchorForPosition(true); }, {200, 300, 100, 50}},
        {"placed by the anchor", [](Node& n) { n.setIgnoreAnchorForPosition(false); }, {150, 275, 100, 50}},
        {"anchor", [](Node& n) { n.setAnchorPoint({1, 1}); }, {100, 250, 100, 50}},
        {"content size", [](Node& n) { n.setContentSize({40, 10}); }, {160, 290, 40, 10}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply(*s);
        expectRect(s->getBoundingBox(), step.box.minX(), step.box.minY(), step.box.size.width, step.box.size.height);
    }
}

TEST_F(SceneGraphTest, PositiveRotationTurnsClockwise) {
    auto* s = scene_->add(Sprite::create("a.png"));
    s->setPosition(0, 0);
    s->setRotation(90);
    // The right-hand end of the picture (local x = 100, mid height) ends up below the centre.
    Vec2 p = s->convertToWorldSpace({100, 25});
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.y, -50, 1e-3);
}

TEST_F(SceneGraphTest, NestedConversionsRoundTrip) {
    auto* layer = scene_->add(Layer::create());
    layer->setPosition(0, 113);
    layer->setScaleY(0.78f);
    auto* s = layer->add(Sprite::create("b.png"));
    s->setPosition(384, 512);
    s->setScale(-2, 1);
    s->setRotation(30);
    // A layer keeps its bottom-left corner at its position when it is squeezed.
    Vec2 mid = layer->convertToWorldSpace({384, 512});
    EXPECT_NEAR(mid.x, 384, 1e-3);
    EXPECT_NEAR(mid.y, 113 + 512 * 0.78f, 1e-3);
    Vec2 bottom = layer->convertToWorldSpace({0, 0});
    EXPECT_NEAR(bottom.y, 113, 1e-3);
    // Turning still goes round the middle.
    layer->setScaleY(1);
    layer->setRotation(180);
    Vec2 corner = layer->convertToWorldSpace({0, 0});
    EXPECT_NEAR(corner.x, 768, 1e-3);
    EXPECT_NEAR(corner.y, 1024 + 113, 1e-3);
    layer->setRotation(0);
    layer->setScaleY(0.78f);

    for (Vec2 p : {Vec2(0, 0), Vec2(10, 40), Vec2(-7, 3)}) {
        Vec2 back = s->convertToNodeSpace(s->convertToWorldSpace(p));
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
    }
    // Hit tests in the layer's space agree with the sprite's box there.
    Vec2 touchInLayer = layer->convertToNodeSpace(s->convertToWorldSpace({10, 20}));
    EXPECT_TRUE(s->getBoundingBox().containsPoint(touchInLayer));
}

// The transform is kept between calls: every change to what it depends on must
// show at once, exactly as in a node built with the same values from scratch.
TEST_F(SceneGraphTest, KeptTransformFollowsEveryChange) {
    struct Change {
        const char* what;
        std::function<void(Node&)> apply;
    };
    const Change changes[] = {
        {"position", [](Node& n) { n.setPosition(12, -7); }},
        {"position x", [](Node& n) { n.setPositionX(40); }},
        {"position y", [](Node& n) { n.setPositionY(-3); }},
        {"anchor", [](Node& n) { n.setAnchorPoint({0.2f, 0.9f}); }},
        {"scale", [](Node& n) { n.setScale(1.5f); }},
        {"scale x and y", [](Node& n) { n.setScale(-1, 0.5f); }},
        {"scale x", [](Node& n) { n.setScaleX(2); }},
        {"scale y", [](Node& n) { n.setScaleY(0.25f); }},
        {"rotation", [](Node& n) { n.setRotation(33); }},
        {"rotation back to 0", [](Node& n) { n.setRotation(0); }},
        {"ignore anchor", [](Node& n) { n.setIgnoreAnchorForPosition(true); }},
        {"content size", [](Node& n) { n.setContentSize({30, 90}); }},
    };
    auto start = [](Node& n) {
        n.setPosition(5, 6);
        n.setAnchorPoint({0.5f, 0.5f});
        n.setContentSize({10, 20});
        n.setRotation(20);
        n.setScale(1.2f, 0.8f);
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        auto kept = Node::create();
        start(*kept);
        (void)kept->nodeToParentTransform();
        c.apply(*kept);
        auto fresh = Node::create();
        start(*fresh);
        c.apply(*fresh);
        const Affine a = kept->nodeToParentTransform(), b = fresh->nodeToParentTransform();
        EXPECT_EQ(a.a, b.a);
        EXPECT_EQ(a.b, b.b);
        EXPECT_EQ(a.c, b.c);
        EXPECT_EQ(a.d, b.d);
        EXPECT_EQ(a.tx, b.tx);
        EXPECT_EQ(a.ty, b.ty);
        EXPECT_EQ(kept->getBoundingBox().origin, fresh->getBoundingBox().origin);
    }
}

TEST_F(SceneGraphTest, RectTests) {
    Rect r(10, 10, 20, 20);
    EXPECT_TRUE(r.containsPoint({10, 10}));
    EXPECT_TRUE(r.containsPoint({30, 30}));
    EXPECT_FALSE(r.containsPoint({30.01f, 20}));
    EXPECT_TRUE(r.intersectsRect(Rect(30, 30, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(Rect(31, 0, 5, 50)));
    EXPECT_TRUE(r.intersectsRect(Rect(0, 0, 100, 100)));
}

TEST_F(SceneGraphTest, DrawOrderFollowsZThenAddingAndNegativeZGoesBehindParent) {
    auto* parent = scene_->add(Sprite::create("a.png"), 0);
    parent->add(Sprite::create("b.png"), -1)->setName("behind");
    auto* top = scene_->add(Sprite::create("b.png"), 5);
    auto* mid1 = scene_->add(Sprite::create("b.png"), 1);
    auto* mid2 = scene_->add(Sprite::create("a.png"), 1);
    (void)top;
    (void)mid1;
    (void)mid2;
    DrawList list;
    engine().director().buildDrawList(list);
    ASSERT_EQ(list.quads.size(), 5u);
    std::vector<int> widths;
    for (auto& q : list.quads) widths.push_back(q.texture->width);
    // behind-child (b), parent (a), z1 b, z1 a, z5 b
    EXPECT_EQ(widths, (std::vector<int>{20, 100, 20, 100, 20}));

    mid1->setLocalZOrder(9);
    engine().director().buildDrawList(list);
    EXPECT_EQ(list.quads.back().texture->width, 20);
    EXPECT_EQ(list.quads[3].texture->width, 20);
}

// A sprite drawn once keeps drawing what it shows now: a new content size, a new
// picture, a new opacity.
TEST_F(SceneGraphTest, SpriteQuadFollowsItsPictureSizeAndOpacityAfterDrawing) {
    auto* s = scene_->add(Sprite::create("a.png"));  // 100 x 50
    s->setPosition(200, 300);
    DrawList list;
    auto corners = [&](float x0, float y0, float x1, float y1, int width, std::uint8_t alpha) {
        engine().director().buildDrawList(list);
        ASSERT_EQ(list.quads.size(), 1u);
        const DrawQuad& q = list.quads[0];
        EXPECT_EQ(q.texture->width, width);
        EXPECT_EQ(q.v[0].x, x0);
        EXPECT_EQ(q.v[0].y, y0);
        EXPECT_EQ(q.v[2].x, x1);
        EXPECT_EQ(q.v[2].y, y1);
        for (const Vertex& v : q.v) {
            EXPECT_EQ(v.r, 255);
            EXPECT_EQ(v.g, 255);
            EXPECT_EQ(v.b, 255);
            EXPECT_EQ(v.a, alpha);
        }
    };
    corners(150, 275, 250, 325, 100, 255);
    corners(150, 275, 250, 325, 100, 255);
    s->setContentSize({50, 50});  // the picture stretched over it
    corners(175, 275, 225, 325, 100, 255);
    s->setTexture("b.png");  // 20 x 40, and the content size with it
    corners(190, 280, 210, 320, 20, 255);
    s->setOpacity(128);
    corners(190, 280, 210, 320, 20, 128);
    s->setOpacity(0);
    engine().director().buildDrawList(list);
    EXPECT_TRUE(list.quads.empty());
}

// The dump's "type": the class's own name, whatever namespace or template it is in.
TEST_F(SceneGraphTest, ClassNameIsTheTypesOwnName) {
    const struct {
        std::shared_ptr<Node> node;
        const char* name;
    } cases[] = {
        {Sprite::create("a.png"), "Sprite"},  {Layer::create(), "Layer"},
        {Scene::create(), "Scene"},           {std::make_shared<Plain>(), "Plain"},
        {std::make_shared<fwtest_names::Badge>(), "Badge"},
        {std::make_shared<Hidden>(), "Hidden"}, {std::make_shared<Tagged<12>>(), "Tagged"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.node);
        EXPECT_EQ(c.node->className(), c.name);
    }
}

TEST_F(SceneGraphTest, FadeThroughBlackSwapsScenesAtHalfTime) {
    auto* mover = scene_->add(Sprite::create("a.png"));
    mover->runAction(moveBy(2.0f, {200, 0}));
    auto next = Scene::create();
    std::weak_ptr<Scene> old = scene_;
    scene_.reset();
    engine().director().replaceSceneFade(next, 1.0f);
    EXPECT_TRUE(engine().director().isInTransition());
    EXPECT_EQ(engine().director().getRunningScene(), next.get());
    EXPECT_TRUE(next->isRunning());

    DrawList list;
    engine().advance(0.25);
    engine().director().buildDrawList(list);
    EXPECT_NEAR(list.veil, 0.5f, 0.02f);
    ASSERT_FALSE(old.expired());  // drawn, and still running
    EXPECT_TRUE(old.lock()->isRunning());
    EXPECT_NEAR(mover->getPositionX(), 25, 1);

    engine().advance(0.5);
    engine().director().buildDrawList(list);
    EXPECT_NEAR(list.veil, 0.5f, 0.02f);
    ASSERT_FALSE(old.expired());  // hidden now, running until the fade ends
    EXPECT_NEAR(mover->getPositionX(), 75, 1);

    engine().advance(0.3);
    EXPECT_FALSE(engine().director().isInTransition());
    EXPECT_TRUE(old.expired());
    engine().director().buildDrawList(list);
    EXPECT_EQ(list.veil, 0.0f);
}

TEST_F(SceneGraphTest, ImmediateReplaceReleasesTheOldSceneNextFrame) {
    std::weak_ptr<Scene> old = scene_;
    scene_.reset();
    engine().director().replaceScene(Scene::create());
    EXPECT_FALSE(engine().director().isInTransition());
    engine().step(Engine::kFrame);
    EXPECT_TRUE(old.expired());
}

}  // namespace
