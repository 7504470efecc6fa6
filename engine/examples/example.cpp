// Example: sprites running actions, a frame animation, a particle burst on tap,
// a sound, and a fade to a second scene and back.
#include "example.h"

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/particles.h"

namespace fw::example {
namespace {

// Runs two scenes that lead back to each other: a tap on the moving ball in the first fades to the
// second, which fades back by itself after a few seconds. Each scene holds a single layer whose
// init() creates the sprites, starts their actions and sets up input or timers. The two layers
// share the dispatcher's on/off switch: the tap turns it off, and only a timer in the second layer
// turns it on again. The application object sets the window's logical size before it builds the
// first scene.
std::shared_ptr<Scene> makeSecond();

class FirstLayer : public Layer {
public:
    bool init() override {
        if (!Layer::init()) return false;
        Size win = director().getWinSize();
        auto bg = add(Sprite::create("LS_BG.png"));
        bg->setName("BG_Sprite");
        bg->setPosition(win.width / 2, win.height / 2);

        ball_ = add(Sprite::create("MS_Play.png"));
        ball_->setName("Ball_Sprite");
        ball_->setPosition(150, 500);
        // One round takes 2.6 s (1.0 + 0.6 + 1.0). The jump has no net movement and the last move
        // ends at the starting point, so the repeat shows no break.
        ball_->runAction(repeatForever(sequence(easeBackInOut(moveTo(1.0f, {618, 500})),
                                                jumpBy(0.6f, {0, 0}, 60, 2),
                                                easeBackInOut(moveTo(1.0f, {150, 500})))));

        auto spinner = add(Sprite::create("Btn_Next.png"));
        spinner->setName("Spinner_Sprite");
        spinner->setPosition(win.width / 2, 800);
        spinner->setScale(-1, 1);
        spinner->runAction(repeatForever(rotateBy(2.0f, 360)));

        auto egg = add(Sprite::create("PA_Egg_Animation_1.png"));
        egg->setName("Egg_Sprite");
        egg->setPosition(win.width / 2, 250);
        egg->runAction(repeatForever(sequence(
            animate({"PA_Egg_Animation_1.png", "PA_Egg_Animation_2.png", "PA_Egg_Animation_3.png",
                     "PA_Egg_Animation_4.png", "PA_Egg_Animation_5.png"},
                    0.15f),
            delay(0.5f))));

        burst_ = add(ParticleSystem::create("play_particle.plist"), 10);
        burst_->setName("Burst_Particle");
        // Parked far outside the window and stopped; the first tap moves it into view and restarts
        // it.
        burst_->setPosition(1e8f, 1e8f);
        burst_->stopSystem();

        auto touch = TouchListener::create();
        touch->onTouchBegan = [this](Touch* t, Event*) {
            // The ball and the burst are children of this layer, so the window point is brought
            // into the layer's space before it is used with either.
            Vec2 p = convertToNodeSpace(t->getLocation());
            burst_->setPosition(p);
            burst_->resetSystem();
            audio().playEffect("tap button.mp3");
            if (ball_->getBoundingBox().containsPoint(p)) {
                // Off before the fade starts, so a second tap cannot start another one.
                events().setEnabled(false);
                director().replaceSceneFade(makeSecond(), 1.0f);
            }
            return true;
        };
        events().addListenerWithSceneGraphPriority(touch, this);
        setKeypadEnabled(true);
        return true;
    }
    void onKeyReleased(int code) override {
        if (code == kKeyBack) director().end();
    }

private:
    Sprite* ball_ = nullptr;
    ParticleSystem* burst_ = nullptr;
};

class SecondLayer : public Layer {
public:
    bool init() override {
        if (!Layer::init()) return false;
        Size win = director().getWinSize();
        auto bg = add(Sprite::create("MS_BG.png"));
        bg->setName("BG_Sprite");
        bg->setPosition(win.width / 2, win.height / 2);
        auto title = add(Sprite::create("MS_TaiTal.png"));
        title->setName("Title_Sprite");
        title->setPosition(win.width / 2, 1300);
        // Drops in from 1300, above the 1024-high window, and swings a little past 800 before it
        // settles.
        title->runAction(easeBackOut(moveTo(1.0f, {win.width / 2, 800})));
        audio().playEffect("Tool entry.mp3");
        // Matches the length of the fade that led here, so input returns about when that fade is
        // over.
        scheduleOnce([] { events().setEnabled(true); }, 1.0f);
        scheduleOnce([] { director().replaceSceneFade(makeFirst(), 1.0f); }, 4.0f);
        return true;
    }
    static std::shared_ptr<Scene> makeFirst() {
        auto s = Scene::create();
        s->addChild(makeNode<FirstLayer>());
        return s;
    }
};

std::shared_ptr<Scene> makeSecond() {
    auto s = Scene::create();
    s->addChild(makeNode<SecondLayer>());
    return s;
}

class ExampleApp : public Application {
public:
    bool applicationDidFinishLaunching() override {
        // Must come before the first scene is made, since the layers place their sprites by
        // getWinSize() in init().
        director().getOpenGLView()->setDesignResolutionSize(768, 1024, FitPolicy::ExactFit);
        audio().playBackgroundMusic("velmoth_BG.mp3", true);
        audio().setBackgroundMusicVolume(0.2f);
        director().runWithScene(SecondLayer::makeFirst());
        return true;
    }
    void applicationDidEnterBackground() override { director().stopAnimation(); }
    void applicationWillEnterForeground() override { director().startAnimation(); }
};

}  // namespace

std::unique_ptr<Application> makeExampleApp() { return std::make_unique<ExampleApp>(); }

}  // namespace fw::example
