// The window build hands freed memory back a second after each scene settles:
// never during a fade, once per settled scene.
#include <gtest/gtest.h>

#include "engine/platform/memory.h"
#include "engine_fixture.h"

namespace {

class MemoryReturnTest : public fwtest::EngineTest {
protected:
    // Steps the engine as the window loop does, one frame at a time.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine().step(fw::Engine::kFrame);
            memory_.frame(engine());
        }
    }
#ifdef __GLIBC__
    static constexpr int kOne = 1;
#else
    static constexpr int kOne = 0;  // nothing to hand back through
#endif
    fw::MemoryReturn memory_;
};

TEST_F(MemoryReturnTest, HandsBackASecondAfterEachSceneSettles) {
    frames(60);
    EXPECT_EQ(memory_.returns(), 0);
    frames(1);
    EXPECT_EQ(memory_.returns(), kOne);
    memory_.wait();

    // Nothing while a fade runs, nor in the second after it ends.
    engine().director().replaceSceneFade(fw::Scene::create(), 1.0f);
    frames(30);
    EXPECT_TRUE(engine().director().isInTransition());
    frames(70);  // the fade is over 40 frames ago
    EXPECT_FALSE(engine().director().isInTransition());
    EXPECT_EQ(memory_.returns(), kOne);
    frames(30);
    EXPECT_EQ(memory_.returns(), 2 * kOne);

    // A settled scene is handed back for once, however long it runs.
    frames(600);
    EXPECT_EQ(memory_.returns(), 2 * kOne);
}

TEST_F(MemoryReturnTest, SceneChangesInQuickSuccessionWaitForTheLastOne) {
    for (int i = 0; i < 5; ++i) {
        engine().director().replaceScene(fw::Scene::create());
        frames(30);
    }
    EXPECT_EQ(memory_.returns(), 0);
    frames(31);
    EXPECT_EQ(memory_.returns(), kOne);
}

}  // namespace
