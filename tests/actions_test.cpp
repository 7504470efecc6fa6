// Action timing, composition, easing and frame animations on the virtual clock.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/dump.h"
#include "engine/scheduler.h"
#include "engine_fixture.h"

using namespace fw;

namespace {

class ActionsTest : public fwtest::EngineTest {
protected:
    // The sprite joins the scene on first use, and later calls return the same one. `sprite_` is
    // not reset when the node is removed, so a test that removes it must not call this again
    // afterwards.
    Sprite* sprite() {
        if (!sprite_) sprite_ = scene_->add(Sprite::create("a.png"));
        return sprite_;
    }
    Sprite* sprite_ = nullptr;
};

TEST_F(ActionsTest, LongSequenceDoesNotDrift) {
    // 20 steps adding up to 9.5 s, with awkward lengths.
    std::vector<ActionPtr> steps;
    const float lengths[] = {0.3f, 0.7f, 0.45f, 0.45f};
    // Odd steps move (0.7 or 0.45 s) and even ones wait (0.3 or 0.45 s). Four steps take 1.9 s, so
    // five rounds take 9.5 s with ten moves among them.
    for (int i = 0; i < 20; ++i) steps.push_back(i % 2 ? moveBy(lengths[i % 4], {1, 0}) : delay(lengths[i % 4]));
    double endedAt = -1;
    steps.push_back(call([&] { endedAt = engine().time(); }));
    sprite()->runAction(sequence(std::move(steps)));
    engine().advance(12);
    // One frame of lateness is allowed for the whole chain. If each step started only on the frame
    // after the one before it, the delays would add up over 20 steps and break this.
    EXPECT_NEAR(endedAt, 9.5, Engine::kFrame + 1e-9);
    EXPECT_FLOAT_EQ(sprite()->getPositionX(), 10.0f);  // ten moves of one unit, each finished exactly
}

TEST_F(ActionsTest, StepsDueInOneFrameRunInStartOrder) {
    auto* other = scene_->add(Sprite::create("b.png"));
    std::vector<std::string> order;
    other->runAction(sequence(delay(1.0f), call([&] { order.push_back("first"); })));
    sprite()->scheduleOnce([&] { order.push_back("second"); }, 1.0f);
    // Due earliest but started last, and still expected last: within one frame the order of
    // starting decides, not the due time. The timer in the middle shows that timers and actions
    // share that order.
    other->runAction(sequence(delay(0.99f), call([&] { order.push_back("third"); })));
    engine().advance(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(ActionsTest, OneShotTimerFiresOnceAtItsTime) {
    int fired = 0;
    double at = -1;
    sprite()->scheduleOnce([&] { ++fired; at = engine().time(); }, 2.0f);
    engine().advance(1.99);
    EXPECT_EQ(fired, 0);
    engine().advance(5);
    EXPECT_EQ(fired, 1);
    // Far tighter than a frame: the time read inside the callback has to be 2 s itself, not the
    // end of some later frame.
    EXPECT_NEAR(at, 2.0, 1e-9);
}

TEST_F(ActionsTest, RepeatCounts) {
    int cycles = 0;
    sprite()->runAction(repeat(sequence(delay(0.5f), call([&] { ++cycles; })), 1));
    engine().advance(3);
    EXPECT_EQ(cycles, 1);
    EXPECT_EQ(sprite()->getNumberOfRunningActions(), 0);

    // -1 is 4294967295 cycles: it keeps going.
    auto* a = repeat(sequence(delay(0.5f), call([&] { ++cycles; })), static_cast<std::uint32_t>(-1)).release();
    // The action is held as a raw pointer just long enough to read its length, then wrapped again
    // to be run. The length is 2147483647.5 s, which a float would round, so it has to be computed
    // as a double.
    EXPECT_DOUBLE_EQ(a->duration(), 0.5 * 4294967295.0);
    sprite()->runAction(ActionPtr(a));
    engine().advance(10);
    // One cycle from the first action plus 20 in 10 s at 0.5 s each; the cycle ending right at the
    // end of the advance counts too.
    EXPECT_EQ(cycles, 21);
    EXPECT_EQ(sprite()->getNumberOfRunningActions(), 1);
}

TEST_F(ActionsTest, EasingEndPointsAndOvershoot) {
    EXPECT_NEAR(easeBackOutCurve(0), 0, 1e-6);
    EXPECT_NEAR(easeBackOutCurve(1), 1, 1e-6);
    EXPECT_NEAR(easeBackInOutCurve(0), 0, 1e-6);
    EXPECT_NEAR(easeBackInOutCurve(1), 1, 1e-6);
    EXPECT_NEAR(easeBackInOutCurve(0.5f), 0.5f, 1e-6);
    EXPECT_GT(easeBackOutCurve(0.7f), 1.0f);      // overshoots before settling
    EXPECT_LT(easeBackInOutCurve(0.15f), 0.0f);   // pulls back first

    sprite()->setPosition(0, 0);
    sprite()->runAction(easeBackOut(moveTo(1.0f, {100, 0})));
    float maxX = 0;
    // Stepped frame by frame because the overshoot is gone by the end: one long advance would show
    // only the final 100.
    for (int i = 0; i < 60; ++i) {
        engine().step(Engine::kFrame);
        maxX = std::max(maxX, sprite()->getPositionX());
    }
    EXPECT_GT(maxX, 100.0f);
    EXPECT_EQ(sprite()->getPosition(), Vec2(100, 0));
}

TEST_F(ActionsTest, IntervalActionsReachTheirTargets) {
    sprite()->setPosition(10, 10);
    sprite()->runAction(spawn(scaleTo(0.5f, 2.0f, -1.0f), rotateTo(0.5f, 350), fadeTo(0.5f, 0)));
    engine().advance(0.25);
    // Half-way from 255 to 0 is about 127; the bounds leave room for where the frames fall.
    EXPECT_GT(sprite()->getOpacity(), 100);
    EXPECT_LT(sprite()->getOpacity(), 155);
    EXPECT_LT(sprite()->getRotation(), 0.0f);  // 0 -> 350 goes the short way round
    engine().advance(0.5);
    EXPECT_FLOAT_EQ(sprite()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(sprite()->getScaleY(), -1.0f);
    // The turn itself went 10 degrees backwards, yet the value left behind is the 350 asked for,
    // not -10.
    EXPECT_FLOAT_EQ(sprite()->getRotation(), 350.0f);
    EXPECT_EQ(sprite()->getOpacity(), 0);
}

TEST_F(ActionsTest, JumpLandsWhereItStartedAndRisesInBetween) {
    sprite()->setPosition(50, 100);
    sprite()->runAction(jumpBy(1.0f, {0, 0}, 20, 2));
    // Two jumps in 1 s last 0.5 s each, so the first peaks at 0.25 s, 20 above the start at 100.
    engine().advance(0.25);  // top of the first jump
    EXPECT_NEAR(sprite()->getPositionY(), 120.0f, 0.5f);
    engine().advance(0.25);  // between the jumps
    EXPECT_NEAR(sprite()->getPositionY(), 100.0f, 0.5f);
    engine().advance(1);
    EXPECT_EQ(sprite()->getPosition(), Vec2(50, 100));
}

TEST_F(ActionsTest, InstantStepsAndRemoveSelf) {
    sprite()->runAction(sequence(hide(), delay(0.5f), show(), delay(0.5f), removeSelf()));
    // Even an instant step needs the engine to step before it shows. This extra frame also puts
    // the later checks just past the due times of 0.5 s and 1 s.
    engine().step(Engine::kFrame);
    EXPECT_FALSE(sprite()->isVisible());
    engine().advance(0.5);
    EXPECT_TRUE(sprite()->isVisible());
    engine().advance(0.5);
    // Asks the scene rather than the sprite, which no longer exists. It was the only child, so the
    // list must be empty.
    EXPECT_TRUE(scene_->getChildren().empty());
}

TEST_F(ActionsTest, WarmUpLeavesNoTrace) {
    // Mid-play: a move under way. The warm-up changes nothing the play sees, then or later.
    sprite()->runAction(sequence(moveBy(1.0f, {10, 0}), call([] { fw::log("moved"); })));
    engine().advance(0.5);
    const std::string before = dumpJson(engine());
    const std::size_t entries = engine().scheduler().size();
    const std::size_t lines = engine().logger().lines().size();
    // A copy of the generator taken before the warm-up. Both drawing the same number afterwards
    // shows that the warm-up used up no random numbers, which would change the rest of a play.
    Random copy = engine().random();
    warmUpActions();
    EXPECT_EQ(dumpJson(engine()), before);
    EXPECT_EQ(engine().scheduler().size(), entries);
    EXPECT_EQ(engine().logger().lines().size(), lines);
    EXPECT_EQ(engine().random().range(0, 1 << 30), copy.range(0, 1 << 30));
    engine().advance(1.0);
    // The move under way still ends once, at its own time: the warm-up neither finished it early
    // nor ran its callback again.
    EXPECT_EQ(countLog("moved"), 1);
    EXPECT_FLOAT_EQ(sprite()->getPositionX(), 10.0f);
}

TEST_F(ActionsTest, FrameAnimationShowsEachFrameAndKeepsTheLast) {
    sprite()->runAction(animate({"a.png", "b.png", "a.png", "b.png"}, 0.25f));
    engine().step(Engine::kFrame);
    EXPECT_EQ(sprite()->getFile(), "a.png");
    engine().advance(0.25);
    EXPECT_EQ(sprite()->getFile(), "b.png");
    EXPECT_EQ(sprite()->getContentSize(), Size(20, 40));  // the new picture's size
    engine().advance(2);
    // The four frames end after 1 s. The last one stays, and the sprite does not go back to the
    // picture it was created with.
    EXPECT_EQ(sprite()->getFile(), "b.png");
    EXPECT_EQ(sprite()->getNumberOfRunningActions(), 0);
}

// Chains of composites, each checked where every part has ended or rests: whole
// cycles and steps land exactly, steps of no length run at their time, and easing
// or a spawn inside a repeat starts again with each cycle.
TEST_F(ActionsTest, NestedChainsLandWhereTheirPartsEnd) {
    using Make = ActionPtr (*)();
    // A cycle lasts 1.45 s and rests from 0.7 to 1.0 s. At 0.85 s only the first move is done; at
    // 2.3 s, which is 0.85 s into the second cycle, there are two moves and one turn of 30
    // degrees.
    const Make repeatOfSequence = [] {
        return repeatForever(sequence(moveBy(0.7f, {13, 0}), delay(0.3f), rotateBy(0.45f, 30)));
    };
    // In each 1 s cycle the scale is 2 from 0.5 to 0.75 s and 1 from then on. The checks at 1.6
    // and 1.9 s fall in those two waits of the second cycle.
    const Make stepsOfNoLength = [] {
        return repeatForever(sequence(moveBy(0.5f, {10, 0}), scaleTo(0, 2), delay(0.25f), scaleTo(0, 1), delay(0.25f)));
    };
    // Each `seconds` falls in a wait or after the end, never during a movement, which is what lets
    // the checks below compare exactly. `running` is 1 for the endless chains and 0 for those that
    // have ended. A new case needs its time chosen the same way.
    const struct {
        const char* name;
        Make make;
        double seconds;
        Vec2 position;
        float rotation, scale;
        int opacity, running;
    } cases[] = {
        {"repeat of a sequence, first cycle", repeatOfSequence, 0.85, {13, 0}, 0, 1, 255, 1},
        {"repeat of a sequence, second cycle", repeatOfSequence, 2.3, {26, 0}, 30, 1, 255, 1},
        {"sequence of a repeat", [] { return sequence(repeat(moveBy(0.35f, {0, 7}), 3), scaleTo(0.5f, 2), fadeTo(0.4f, 10)); },
         3, {0, 21}, 0, 2, 10, 0},
        {"four levels deep",
         [] {
             // The inner pair nets one unit up in 0.45 s, so a cycle gives 2 up and a quarter turn
             // in 1.4 s. At 2.7 s the second cycle is in its closing wait: 4 up and 180 degrees.
             return repeatForever(sequence(repeat(sequence(moveBy(0.2f, {1, 1}), moveBy(0.25f, {-1, 0})), 2),
                                           rotateBy(0.3f, 90), delay(0.2f)));
         },
         2.7, {0, 4}, 180, 1, 255, 1},
        {"steps of no length, after the first", stepsOfNoLength, 1.6, {20, 0}, 0, 2, 255, 1},
        {"steps of no length, after the second", stepsOfNoLength, 1.9, {20, 0}, 0, 1, 255, 1},
        {"easing inside", [] { return repeatForever(sequence(easeBackOut(moveBy(0.6f, {50, 0})), delay(0.1f))); },
         2.05, {150, 0}, 0, 1, 255, 1},
        {"spawn inside",
         [] { return repeat(sequence(jumpBy(0.5f, {10, 0}, 20, 2), spawn(moveBy(0.3f, {5, 5}), rotateTo(0.4f, 45))), 4); },
         5, {60, 20}, 45, 1, 255, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sprite for each case, so that position, scale and opacity start from their
        // defaults. The clock runs on, so later cases start at other times than zero.
        auto* s = scene_->add(Sprite::create("a.png"));
        s->runAction(c.make());
        engine().advance(c.seconds);
        EXPECT_EQ(s->getPosition(), c.position);
        EXPECT_EQ(s->getRotation(), c.rotation);
        EXPECT_EQ(s->getScaleX(), c.scale);
        EXPECT_EQ(s->getOpacity(), c.opacity);
        EXPECT_EQ(s->getNumberOfRunningActions(), c.running);
        // Ends the endless chains too, which would otherwise keep running through the cases that
        // follow.
        s->removeFromParent();
    }
}

// Entries move in the scheduler as others end: stopping or destroying a node
// afterwards ends its own actions and nobody else's.
TEST_F(ActionsTest, StoppingAfterOthersEndedStopsOnlyItsOwn) {
    auto* shortLived = scene_->add(Sprite::create("a.png"));
    auto* stopped = scene_->add(Sprite::create("a.png"));
    auto* destroyed = scene_->add(Sprite::create("a.png"));
    auto* kept = scene_->add(Sprite::create("a.png"));
    // Started first and over first, so the entries that may move when it ends are those of the
    // three sprites checked below.
    shortLived->runAction(delay(0.1f));
    stopped->runAction(moveBy(10, {100, 0}));
    destroyed->runAction(moveBy(10, {100, 0}));
    kept->runAction(moveBy(10, {100, 0}));
    engine().advance(0.5);
    EXPECT_EQ(shortLived->getNumberOfRunningActions(), 0);
    stopped->stopAllActions();
    destroyed->removeFromParent();
    // Read after the stop and the removal, so any later change in `stopped` would come from an
    // action that survived. `kept` must still advance, at 10 units a second.
    const float stoppedAt = stopped->getPositionX(), keptAt = kept->getPositionX();
    engine().advance(0.5);
    EXPECT_EQ(stopped->getPositionX(), stoppedAt);
    EXPECT_GT(kept->getPositionX(), keptAt);
    EXPECT_EQ(kept->getNumberOfRunningActions(), 1);
}

TEST_F(ActionsTest, StopAllActionsFromInsideOwnCallback) {
    int after = 0;
    // The action being stopped is the one running at that moment, so the engine must not go on to
    // its next step once the callback returns. The second action is still in its 0.1 s wait and
    // covers the node's other entries.
    sprite()->runAction(sequence(call([&] { sprite()->stopAllActions(); }), call([&] { ++after; })));
    sprite()->runAction(sequence(delay(0.1f), call([&] { ++after; })));
    engine().advance(1);
    // Neither the rest of the stopping sequence nor the other action runs.
    EXPECT_EQ(after, 0);
    EXPECT_EQ(sprite()->getNumberOfRunningActions(), 0);
}

}  // namespace
