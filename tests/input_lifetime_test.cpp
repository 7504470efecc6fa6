// The dispatcher switch, touch claiming, and the rule that nothing runs for a
// node or scene that is gone.
#include "engine/action.h"
#include "engine_fixture.h"

using namespace fw;

namespace {

class InputLifetimeTest : public fwtest::EngineTest {
protected:
    // A layer that counts what reaches it.
    struct Counter {
        int began = 0, moved = 0, ended = 0, keys = 0;
    };
    std::shared_ptr<TouchListener> listenOn(Node* n, Counter& c, bool claim = true) {
        auto l = TouchListener::create();
        l->onTouchBegan = [&c, claim](Touch*, Event*) {
            ++c.began;
            return claim;
        };
        l->onTouchMoved = [&c](Touch*, Event*) { ++c.moved; };
        l->onTouchEnded = [&c](Touch*, Event*) { ++c.ended; };
        engine().events().addListenerWithSceneGraphPriority(l, n);
        return l;
    }
};

struct KeyLayer : Layer {
    int* keys = nullptr;
    void onKeyReleased(int code) override {
        if (code == kKeyBack) ++*keys;
    }
};

TEST_F(InputLifetimeTest, SwitchOffHoldsBackTouchesAndKeys) {
    Counter c;
    listenOn(scene_.get(), c);
    auto layer = makeNode<KeyLayer>();
    layer->keys = &c.keys;
    scene_->addChild(layer);
    layer->setKeypadEnabled(true);

    engine().events().setEnabled(false);
    engine().events().touchDown(0, {1, 1});
    engine().events().touchUp(0, {1, 1});
    engine().events().keyReleased(kKeyBack);
    EXPECT_EQ(c.began + c.ended + c.keys, 0);

    engine().events().setEnabled(true);
    engine().events().touchDown(0, {1, 1});
    engine().events().touchMove(0, {2, 2});
    engine().events().touchUp(0, {2, 2});
    engine().events().keyReleased(kKeyBack);
    engine().events().keyReleased(kKeyOther);
    EXPECT_EQ(c.began, 1);
    EXPECT_EQ(c.moved, 1);
    EXPECT_EQ(c.ended, 1);
    EXPECT_EQ(c.keys, 1);

    layer->setKeypadEnabled(false);
    engine().events().keyReleased(kKeyBack);
    EXPECT_EQ(c.keys, 1);
}

// Every finger begins on its own, also while another is held; a claimed touch gets
// its moves and its end, an unclaimed one nothing more.
TEST_F(InputLifetimeTest, EachFingerIsHeardOnItsOwnAndUnclaimedOnesGetNoMoveOrEnd) {
    Counter declined, claimed;
    listenOn(scene_.get(), declined, false);
    listenOn(scene_.get(), claimed, true);
    engine().events().touchDown(0, {5, 5});
    engine().events().touchDown(1, {6, 6});  // second finger while the first is held
    engine().events().touchMove(0, {7, 7});
    engine().events().touchMove(1, {7, 7});
    engine().events().touchMove(2, {7, 7});  // a finger nobody claimed
    engine().events().touchUp(1, {7, 7});
    engine().events().touchMove(1, {8, 8});  // lifted: no longer held
    engine().events().touchUp(0, {7, 7});
    engine().events().touchUp(0, {7, 7});  // an end seen twice
    EXPECT_EQ(declined.began, 2);
    EXPECT_EQ(declined.moved + declined.ended, 0);
    EXPECT_EQ(claimed.began, 2);
    EXPECT_EQ(claimed.moved, 2);
    EXPECT_EQ(claimed.ended, 2);
}

TEST_F(InputLifetimeTest, TouchThatEndsWhileSwitchedOffDoesNotStickAround) {
    Counter c;
    listenOn(scene_.get(), c);
    engine().events().touchDown(0, {1, 1});
    engine().events().setEnabled(false);
    engine().events().touchUp(0, {1, 1});
    engine().events().setEnabled(true);
    engine().events().touchDown(1, {1, 1});  // another id: must still be claimable
    EXPECT_EQ(c.began, 2);
    EXPECT_EQ(c.ended, 0);
}

TEST_F(InputLifetimeTest, RemovedNodesRunNothing) {
    int calls = 0;
    auto* s = scene_->add(Sprite::create("a.png"));
    s->runAction(sequence(delay(0.5f), call([&] { ++calls; })));
    s->scheduleOnce([&] { ++calls; }, 0.5f);
    Counter c;
    listenOn(s, c);
    std::weak_ptr<Node> weak = s->shared_from_this();
    s->removeFromParent();
    EXPECT_TRUE(weak.expired());
    engine().advance(1);
    engine().events().touchDown(0, {1, 1});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(c.began, 0);
}

// Nodes removed while the scheduler steps, by their own sequence or by another
// node's call-back in the same frame: nothing more of them runs, and they are
// freed once that step is over.
TEST_F(InputLifetimeTest, NodesRemovedMidStepRunNothingMoreAndGoAfterTheStep) {
    int after = 0;
    bool aliveInside = false;
    auto* a = scene_->add(Sprite::create("a.png"));
    auto* b = scene_->add(Sprite::create("a.png"));
    std::weak_ptr<Node> wa = a->shared_from_this(), wb = b->shared_from_this();
    const std::size_t idle = engine().scheduler().size();
    a->runAction(sequence(delay(0.5f), call([&] {
                              a->removeFromParent();
                              b->removeFromParent();
                              aliveInside = !wa.expired() && !wb.expired();
                          }),
                          call([&] { ++after; })));
    b->runAction(sequence(delay(0.5f), call([&] { ++after; })));  // due in the same frame
    b->scheduleOnce([&] { ++after; }, 0.5f);
    b->scheduleUpdate();
    engine().advance(0.5);
    EXPECT_TRUE(aliveInside);
    EXPECT_TRUE(wa.expired());
    EXPECT_TRUE(wb.expired());
    engine().advance(1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(engine().scheduler().size(), idle);
}

TEST_F(InputLifetimeTest, DetachedNodeWaitsAndResumesWhenAddedAgain) {
    int calls = 0;
    auto keep = Sprite::create("a.png");
    scene_->addChild(keep);
    keep->scheduleOnce([&] { ++calls; }, 0.5f);
    keep->removeFromParent();
    engine().advance(1);
    EXPECT_EQ(calls, 0);
    scene_->addChild(keep);
    engine().advance(0.5);
    EXPECT_EQ(calls, 1);
}

// A scene that starts a fade away from itself runs on through the fade without
// input; a second change it asks for then is dropped; after the fade, nothing of it.
TEST_F(InputLifetimeTest, SceneLeftByAFadeRunsUntilItsReleaseWithoutInput) {
    std::vector<double> ran;
    int touches = 0, keys = 0;
    auto next = Scene::create();
    auto* s = scene_->add(Sprite::create("a.png"));
    auto at = [&] { ran.push_back(engine().time()); };
    s->runAction(sequence(delay(0.5f), call([&] { director().replaceSceneFade(next, 1.0f); }), call(at),
                          delay(0.5f), call(at), call([] { director().replaceSceneFade(Scene::create(), 1.0f); }),
                          call([] { director().replaceScene(Scene::create()); }), delay(0.4f), call(at),
                          delay(0.2f), call(at)));
    s->scheduleOnce(at, 1.3f);
    scene_->scheduleOnce(at, 3.0f);
    auto l = TouchListener::create();
    l->onTouchBegan = [&](Touch*, Event*) { return ++touches, true; };
    engine().events().addListenerWithSceneGraphPriority(l, scene_.get());
    auto layer = makeNode<KeyLayer>();
    layer->keys = &keys;
    scene_->addChild(layer);
    layer->setKeypadEnabled(true);

    std::weak_ptr<Scene> old = scene_;
    scene_.reset();
    engine().advance(0.6);
    engine().events().touchDown(0, {1, 1});  // during the fade
    engine().events().keyReleased(kKeyBack);
    engine().advance(5);
    engine().events().touchDown(1, {1, 1});
    // The fade started at 0.5 s and released the old scene at 1.5 s.
    std::vector<double> want = {0.5, 1.0, 1.3, 1.4};
    ASSERT_EQ(ran.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(ran[i], want[i], 0.02) << i;
    EXPECT_EQ(touches + keys, 0);
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(director().getRunningScene(), next.get()) << "no second change";
    EXPECT_FALSE(director().isInTransition());
}

TEST_F(InputLifetimeTest, TouchHandlerThatReplacesTheSceneStopsDispatch) {
    for (float fade : {0.0f, 1.0f}) {
        SCOPED_TRACE(fade);
        auto scene = Scene::create();
        director().replaceScene(scene);
        engine().advance(0.1);
        int second = 0;
        auto* a = scene->add(Sprite::create("a.png"), 2);
        auto* b = scene->add(Sprite::create("a.png"), 1);
        auto la = TouchListener::create();
        la->onTouchBegan = [fade](Touch*, Event*) {
            director().replaceSceneFade(Scene::create(), fade);
            return true;
        };
        auto lb = TouchListener::create();
        lb->onTouchBegan = [&](Touch*, Event*) { return ++second, true; };
        engine().events().addListenerWithSceneGraphPriority(la, a);  // topmost: hears first
        engine().events().addListenerWithSceneGraphPriority(lb, b);
        engine().events().touchDown(0, {0, 0});
        EXPECT_EQ(second, 0);
        engine().events().touchUp(0, {0, 0});
        engine().advance(1.1);  // the old scene is released without trouble
    }
}

}  // namespace
