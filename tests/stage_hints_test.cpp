// The guidance hand as a child uses it: doing exactly what the hand shows gets
// every kitchen stage done, the hand comes back after a missed step, never
// covers the back button and never plays while a tool is carried; the pen caught
// on its way out spoils no layer; the decoration arrows answer a finger beside
// them; and no stage takes a touch before its fade-in is over.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/replay.h"
#include "game/scenes/Level_Screen.h"
#include "game/stages/Bowl_Fill_View.h"
#include "game/stages/Cake_Arrage.h"
#include "game/stages/Cake_Making.h"
#include "game/stages/Decoration_View.h"
#include "game/stages/Oven_View.h"
#include "game/stages/Process_2.h"
#include "game/stages/kitchen_tool.h"
#include "stage_fixture.h"

namespace {

using namespace frostwick;
using fwtest::Expect_Near;

// What the hand was seen doing over a few seconds.
struct Shown {
    bool seen = false;
    bool tap = false;  // it blinked in place; else it slid from `from` to `to`
    fw::Vec2 from, to;
    double after = 0;  // seconds from the start of the watch to its first showing
};

class StageHints : public fwtest::StageTest {
public:
    // The stage now running is the one to watch: its overlay and back button.
    void Watch_Stage(Hand_Indication* hand, fw::Node* back) {
        hand_ = hand;
        back_ = back;
        stage_ = Scene_Object()->weak_from_this();
    }
    bool Stage_Alive() const { return !stage_.expired() && Scene_Object() == stage_.lock().get(); }
    bool Hand_Up() const { return Stage_Alive() && Hand_Shown(hand_); }

    // One frame, and the rule every frame keeps: a hand shown stays off the back button.
    void Frame() {
        engine_->step(kFrame);
        if (Hand_Up()) {
            EXPECT_FALSE(hand_->Hand_Sprite->getBoundingBox().intersectsRect(back_->getBoundingBox()))
                << "the hand covers the back button at " << Now();
        }
    }

    // Waits up to `seconds` for the hand, then watches it for 3 s (two cycles of
    // a slide, three of a blink): where a slide starts (the hand shows up there
    // at once) and where it fades out.
    Shown Watch(double seconds) {
        Shown s;
        const double from = Now();
        while (!Hand_Up() && Now() - from < seconds) Frame();
        if (!Hand_Up()) return s;
        s.seen = true;
        s.after = Now() - from;
        const fw::Sprite* h = hand_->Hand_Sprite;
        const fw::Vec2 first = h->getPosition();
        bool moved = false, have_from = false, have_to = false;
        int was = 0;
        for (int i = 0; i < 180 && Hand_Up(); ++i) {
            const fw::Vec2 at = h->getPosition();
            const int op = h->getOpacity();
            moved |= at != first;
            if (op == 255 && was < 255) s.from = at, have_from = true;
            if (op > 0 && op < 255 && op < was) s.to = at, have_to = true;
            was = op;
            Frame();
        }
        s.tap = !moved;
        if (s.tap) s.from = s.to = first;
        EXPECT_TRUE(s.tap || (have_from && have_to)) << "a slide seen whole";
        return s;
    }

    // Does what the hand showed: a tap, or a press where the slide starts, the
    // finger along it and, for `rub` frames, rubbing where it ends, then the release.
    // Once the finger is down the hand is gone.
    void Follow(const Shown& s, int rub = 0) {
        Down(s.from);
        EXPECT_FALSE(Hand_Up()) << "the hand plays on once the child acts";
        if (!s.tap) {
            const int moves = 20;
            for (int i = 1; i <= moves; ++i) {
                Frame();
                Move(s.from + (s.to - s.from) * (float(i) / moves));
                EXPECT_FALSE(Hand_Up()) << "the hand shows while a tool is carried";
            }
            for (int i = 0; i < rub; ++i) {
                Frame();
                Move(s.to + fw::Vec2(i % 2 ? 3.0f : -3.0f, i % 3 ? 2.0f : -2.0f));
            }
            if (rub) Move(s.to);
        }
        Frame();
        Up(s.to);
    }

    Hand_Indication* hand_ = nullptr;
    fw::Node* back_ = nullptr;
    std::weak_ptr<fw::Node> stage_;
};

// Each kitchen stage started on its own (on a screen), its overlay and back button watched.
struct Stage_Start {
    const char* name;
    std::function<void(StageHints&, fw::Size)> start;
};

template <class T>
Stage_Start Started(const char* name, Hand_Indication*& slot) {
    return {name, [&slot](StageHints& f, fw::Size screen) {
                T* s = f.Start<T>(screen);
                f.Watch_Stage(slot, s->Back_Button);
            }};
}

// ---------------------------------------------------------------------------
// A child who does nothing but what the hand shows gets through every stage:
// the first steps as the stages guide them, the later ones (the butter pieces
// and eggs after the first, the blender, the second and third molds and cakes,
// the decorations) by the hand coming back.

struct Walk_Case {
    Stage_Start stage;
    int steps;         // hints followed
    int rub;           // frames rubbed at the end of a slide (the pen on a layer)
    const char* next;  // the stage it hands over to ("" for none)
    std::function<void(StageHints&)> done;  // checks the stage's end state
};

TEST_F(StageHints, DoingWhatTheHandShowsGetsEveryStageDone) {
    const Walk_Case cases[] = {
        {Started<Cake_Making>("Cake_Making", hnd_CMP1), 6, 0, "Process_2",
         [](StageHints& f) { EXPECT_EQ(f.Stage<Cake_Making>()->Scoop_Count, 3); }},
        {Started<Process_2>("Process_2", hnd_CMP2), 15, 0, "Bowl_Fill_View",
         [](StageHints& f) {
             EXPECT_EQ(f.Stage<Process_2>()->Butter_Count, 6);
             EXPECT_EQ(f.Stage<Process_2>()->Egg_Count, 3);
         }},
        {Started<Bowl_Fill_View>("Bowl_Fill_View", hnd_BFV), 1, 0, "Oven_View", nullptr},
        {Started<Oven_View>("Oven_View", hnd_OV), 5, 0, "Cake_Arrage",
         [](StageHints& f) { EXPECT_EQ(f.Stage<Oven_View>()->Drag_Mold->getTag(), 3); }},
        {Started<Cake_Arrage>("Cake_Arrage", hnd_CA), 6, 300, "Decoration_View",
         [](StageHints& f) {
             Cake_Arrage* s = f.Stage<Cake_Arrage>();
             for (int i = 0; i < 3; ++i) {
                 EXPECT_EQ(s->Color_Layer[i]->getOpacity(), 255) << i;
                 fwtest::Expect_At(s->Cake_Sprite[i], s->Stack_Pos[i]);
             }
         }},
        // Each category's item, its button, and once the arrow to the second page.
        {Started<Decoration_View>("Decoration_View", hnd_DV[0]), 12, 0, "",
         [](StageHints& f) {
             for (int c = 0; c < 6; ++c) EXPECT_GE(f.Stage<Decoration_View>()->Main_Cake[c]->getTag(), 0) << c;
         }},
    };
    // The tall display squeezes each stage's layer, the hand and the back button with it.
    for (const fw::Size screen : {fw::Size{768, 1024}, fwtest::kTall}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.stage.name) + " on " + std::to_string(int(screen.width)));
            c.stage.start(*this, screen);
            for (int step = 1; step <= c.steps; ++step) {
                SCOPED_TRACE("step " + std::to_string(step));
                const Shown s = Watch(20);
                ASSERT_TRUE(s.seen) << "no hand at " << Now();
                Follow(s, c.rub);
            }
            if (c.done) c.done(*this);
            if (*c.next) {
                for (int i = 0; i < 20 * 60 && Scene_Name() == c.stage.name; ++i) Frame();
                EXPECT_EQ(Scene_Name(), c.next);
            } else {
                EXPECT_FALSE(Watch(10).seen) << "a hand with nothing left to do";
            }
        }
    }
}

// ---------------------------------------------------------------------------
// A step missed (a tap instead of a drag, a drop beside its target): the hand
// comes back about 6 s later, and doing what it shows then succeeds.

struct Miss_Case {
    Stage_Start stage;
    std::function<void(StageHints&)> miss;       // from 1 s after the build, touch on
    std::function<bool(StageHints&)> succeeded;  // once the hand has been followed
    int rub;
    double soonest;  // seconds from the miss before the hand may come (the clock
                     // starts again where the child picked a tool)
};

TEST_F(StageHints, AMissedStepBringsTheHandBackWithinTenSeconds) {
    const Miss_Case cases[] = {
        {Started<Cake_Making>("Cake_Making: a tap on the flour bag", hnd_CMP1),
         [](StageHints& f) { f.Tap({393, 843}); },
         [](StageHints& f) { return f.Stage<Cake_Making>()->Scoop_Count == 1; }, 0, 6.0},
        {Started<Process_2>("Process_2: the sugar dropped beside the bowl", hnd_CMP2),
         [](StageHints& f) { f.Drag({668, 743}, {680, 950}, 10); },
         [](StageHints& f) { return f.Stage<Process_2>()->Sugar_Pack->getOpacity() == 254; }, 0, 6.0},
        {Started<Bowl_Fill_View>("Bowl_Fill_View: the bowl short of the mold", hnd_BFV),
         [](StageHints& f) { f.Drag({575, 549}, {450, 800}, 10); },
         [](StageHints& f) { return f.Stage<Bowl_Fill_View>()->Star_Bowl->getOpacity() == 254; }, 0, 6.0},
        {Started<Oven_View>("Oven_View: the mold short of the oven", hnd_OV),
         [](StageHints& f) { f.Drag({120, 412}, {150, 200}, 10); },
         [](StageHints& f) { return f.Stage<Oven_View>()->Drag_Mold->getTag() == 1; }, 0, 6.0},
        {Started<Cake_Arrage>("Cake_Arrage: the pen only tapped", hnd_CA),
         [](StageHints& f) {
             f.At(2.1);
             f.Tap(Cake_Arrage::Mold_Arrival());
             f.At(6.5);
             f.Tap(Cake_Arrage::Pen_Rest());
         },
         [](StageHints& f) { return f.Stage<Cake_Arrage>()->Color_Layer[0]->getOpacity() == 255; }, 300, 6.0},
        // A tap on nothing is no progress: the hand comes 6 s after the build.
        {Started<Decoration_View>("Decoration_View: a tap on the plate", hnd_DV[0]),
         [](StageHints& f) { f.Tap({384, 150}); },
         [](StageHints& f) { return f.Stage<Decoration_View>()->Main_Cake[0]->getTag() >= 0; }, 0, 4.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage.name);
        c.stage.start(*this, {768, 1024});
        At(1.0 + kFrame);
        ASSERT_TRUE(Touch_On());
        c.miss(*this);
        const Shown s = Watch(10);
        ASSERT_TRUE(s.seen) << "no hand by " << Now();
        EXPECT_GE(s.after, c.soonest) << "the hand came back too soon";
        Follow(s, c.rub);
        for (int i = 0; i < 60; ++i) Frame();
        EXPECT_TRUE(c.succeeded(*this));
    }
}

// The wait counts only while touch is on, and starts again with every step done.
TEST_F(StageHints, TheWaitCountsWhileTouchIsOnAndStartsAgainWithEachStep) {
    {
        SCOPED_TRACE("Cake_Making: touch held off for 8 s after a miss");
        fw::Node* back = Start<Cake_Making>()->Back_Button;
        Watch_Stage(hnd_CMP1, back);
        At(1.1);
        Tap({393, 843});
        At(1.5);
        engine_->events().setEnabled(false);
        EXPECT_FALSE(Watch(8).seen);
        engine_->events().setEnabled(true);
        const Shown s = Watch(10);
        ASSERT_TRUE(s.seen);
        EXPECT_GE(s.after, 5.0);
    }
    {
        SCOPED_TRACE("Decoration_View: an item put on 4 s after the build");
        fw::Node* back = Start<Decoration_View>()->Back_Button;
        Watch_Stage(hnd_DV[0], back);
        At(4.0);
        Tap({267, 842});
        ASSERT_EQ(Stage<Decoration_View>()->Main_Cake[0]->getTag(), 1);
        const Shown s = Watch(10);
        ASSERT_TRUE(s.seen);
        EXPECT_GE(s.after, 5.9);
    }
    {
        SCOPED_TRACE("Cake_Arrage: the second mold tapped 4 s after the first layer");
        Cake_Arrage* c = Start<Cake_Arrage>();
        Watch_Stage(hnd_CA, c->Back_Button);
        At(2.1);
        Tap(Cake_Arrage::Mold_Arrival());
        At(6.2);
        Follow({true, false, Cake_Arrage::Pen_Rest(), c->Colour_Point(0), 0}, 300);
        ASSERT_EQ(c->Layer_Index, 1);
        At(Now() + 4.0);
        Tap(Cake_Arrage::Mold_Arrival());
        ASSERT_EQ(c->Mold_Sprite[1]->getOpacity(), 254) << "the second mold not tapped";
        const Shown s = Watch(10);
        ASSERT_TRUE(s.seen);
        EXPECT_GE(s.after, 5.9);
        EXPECT_FALSE(s.tap);
    }
}

// The hand on the layering stage's pen ends where its tip colours the first
// layer; rubbing there colours it, the finger lifted once before the end.
TEST_F(StageHints, RubbingWhereThePenHandPointsColoursTheLayer) {
    Cake_Arrage* s = Start<Cake_Arrage>();
    Watch_Stage(hnd_CA, s->Back_Button);
    At(2.1);
    Tap(Cake_Arrage::Mold_Arrival());
    const Shown shown = Watch(5);
    ASSERT_TRUE(shown.seen);
    ASSERT_FALSE(shown.tap);
    Expect_Near(shown.from, Cake_Arrage::Pen_Rest());
    Expect_Near(shown.to, s->Color_Layer[0]->getPosition() + fw::Vec2(70, 110));
    Follow(shown, 100);
    const int reached = s->Color_Layer[0]->getOpacity();
    EXPECT_GT(reached, 100);
    EXPECT_LT(reached, 255);
    // Again from the pen's rest: coloring goes on from there to the end.
    At(Now() + 0.5);
    Follow({true, false, Cake_Arrage::Pen_Rest(), shown.to, 0}, 200);
    EXPECT_EQ(s->Color_Layer[0]->getOpacity(), 255);
}

// ---------------------------------------------------------------------------
// The pen caught while it leaves after the first layer and rubbed over the
// second: the second layer waits for its cake, all three cakes land, every mold
// leaves the screen, and the stage hands over.

class PenCatch : public fwtest::LaunchTest {
public:
    void Run(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        std::vector<fw::ReplayCommand> cmds;
        std::string error;
        ASSERT_TRUE(fw::parseReplayScript(text, cmds, error)) << error;
        ASSERT_TRUE(driver_->run(cmds, error)) << error;
    }
    std::unique_ptr<fw::ReplayDriver> driver_;
};

TEST_F(PenCatch, ThePenCaughtLeavingSpoilsNoLayerAndEveryCakeLands) {
    Boot({768, 1024});
    ASSERT_TRUE(app_->applicationDidFinishLaunching());
    driver_ = std::make_unique<fw::ReplayDriver>(*engine_, *app_);

    // The committed play up to the layering stage; then that stage's own lines.
    std::ifstream in(std::string(FW_SOURCE_DIR) + "/docs/replays/full_game.txt");
    std::vector<std::string> before, layering;
    std::vector<std::string>* into = &before;
    for (std::string line; std::getline(in, line);) {
        if (line == "## Cake_Arrage") into = &layering;
        if (line == "## Decoration_View") break;
        if (!line.empty() && line[0] != '#') into->push_back(line);
    }
    ASSERT_EQ(layering.size(), 12u);
    Run(before);
    ASSERT_EQ(Scene_Name(), "Cake_Arrage");
    Cake_Arrage* s = Scene_As<Cake_Arrage>();

    // The first cake and its layer, the finger lifted while the pen goes.
    Run({layering[0], layering[1], layering[2]});
    ASSERT_EQ(s->Color_Layer[0]->getOpacity(), 255);
    ASSERT_EQ(s->Layer_Index, 1);
    // Caught on its way out and rubbed over the second layer.
    Run({"down 760 605"});
    ASSERT_TRUE(s->Is_Dragging) << "the pen was not caught, at " << s->Pen_Sprite->getPositionX();
    std::vector<std::string> rub;
    for (int i = 0; i < 300; ++i) rub.push_back(i % 2 ? "move 449 592" : "move 455 598");
    rub.push_back("up 455 598");
    Run(rub);
    ASSERT_EQ(Scene_Name(), "Cake_Arrage");
    EXPECT_EQ(s->Color_Layer[1]->getOpacity(), 0) << "colour on a cake that is not there";
    EXPECT_EQ(s->Mold_Index, 1);
    // The second mold, tapped once it is there; then the rest as the play goes on.
    Run({"wait 4", layering[4]});
    Run(std::vector<std::string>(layering.begin() + 5, layering.end() - 1));
    ASSERT_EQ(Scene_Name(), "Cake_Arrage") << "the stage handed over early";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s->Color_Layer[i]->getOpacity(), 255);
        EXPECT_EQ(s->Cake_Sprite[i]->getOpacity(), 255);
        fwtest::Expect_At(s->Cake_Sprite[i], s->Stack_Pos[i]);
        fwtest::Expect_At(s->Mold_Sprite[i], Cake_Arrage::Mold_Exit());
    }
    Run({layering.back()});
    EXPECT_EQ(Scene_Name(), "Decoration_View");
}

// The same rules one at a time, on the stage alone: the pen caught leaving and
// let go waits at its rest, so it can be taken again before the next cake has
// landed (colour waits for the cake); held by one finger while another taps the
// next mold, it colours nothing even once that cake is down.
class PenRules : public fwtest::StageTest {
public:
    // The first layer done, the pen caught on its way out (held by finger 0).
    Cake_Arrage* Catch_The_Leaving_Pen() {
        Cake_Arrage* s = Start<Cake_Arrage>();
        At(2.1);
        Tap(Cake_Arrage::Mold_Arrival());
        At(6.2);
        Drag(Cake_Arrage::Pen_Rest(), s->Colour_Point(0), 10, false);
        for (int i = 0; i < 300 && s->Layer_Index == 0; ++i) {
            engine_->advance(kFrame);
            Move(s->Colour_Point(0) + fw::Vec2(float(i % 3), 0));
        }
        Up(s->Colour_Point(0));
        EXPECT_EQ(s->Layer_Index, 1);
        engine_->advance(0.5);
        Down(s->Pen_Sprite->getPosition());
        EXPECT_TRUE(s->Is_Dragging) << "the leaving pen was not caught";
        return s;
    }
    // 300 strokes over layer i, all in one frame (a finger's events may come faster than frames).
    void Rub(Cake_Arrage* s, int i, int id = 0) {
        for (int k = 0; k < 300; ++k) Move(s->Colour_Point(i) + fw::Vec2(float(k % 2), 0), id);
    }
};

TEST_F(PenRules, ColourWaitsForTheCakeToLand) {
    Cake_Arrage* s = Catch_The_Leaving_Pen();
    Up(s->Pen_Sprite->getPosition());
    engine_->advance(2.5);  // the pen at its rest, the second mold arrived
    ASSERT_EQ(s->Mold_Sprite[1]->getOpacity(), 255);
    Tap(Cake_Arrage::Mold_Arrival());
    engine_->advance(0.3);
    Down(Cake_Arrage::Pen_Rest());
    ASSERT_TRUE(s->Is_Dragging);
    Rub(s, 1);
    EXPECT_EQ(s->Color_Layer[1]->getOpacity(), 0) << "colour with the cake still in the air";
    engine_->advance(2.5);
    ASSERT_TRUE(s->Cake_Landed(1));
    Rub(s, 1);
    EXPECT_EQ(s->Color_Layer[1]->getOpacity(), 255);
}

TEST_F(PenRules, ThePenCaughtLeavingColoursNothingUntilLetGo) {
    Cake_Arrage* s = Catch_The_Leaving_Pen();
    engine_->advance(2.0);
    ASSERT_EQ(s->Mold_Sprite[1]->getOpacity(), 255);
    Down(Cake_Arrage::Mold_Arrival(), 1);  // a second finger, kept down: any finger's release lets go the pen
    engine_->advance(3.0);
    ASSERT_TRUE(s->Cake_Landed(1));
    ASSERT_TRUE(s->Is_Dragging);
    Rub(s, 1);
    EXPECT_EQ(s->Color_Layer[1]->getOpacity(), 0);
    Up(s->Pen_Sprite->getPosition());
    Up(Cake_Arrage::Mold_Arrival(), 1);
    engine_->advance(0.5);
    Down(Cake_Arrage::Pen_Rest());
    Rub(s, 1);
    EXPECT_EQ(s->Color_Layer[1]->getOpacity(), 255);
}

// ---------------------------------------------------------------------------
// The decoration arrows answer a finger 9 points beside their pictures, on
// every side that lies in the window and on no other control; the controls
// next to them keep their own taps.

class ArrowReach : public fwtest::StageTest {};

TEST_F(ArrowReach, ATapNinePointsBesideAnArrowPages) {
    for (const fw::Size screen : {fw::Size{768, 1024}, fwtest::kTall}) {
        for (int a = 0; a < 4; ++a) {
            for (int side = 0; side < 4; ++side) {
                Decoration_View* s = Start<Decoration_View>(screen);
                fw::Sprite* arrows[4] = {s->Main_Next, s->Main_Pre, s->Sub_Next, s->Sub_Pre};
                fw::Sprite* arrow = arrows[a];
                const fw::Rect box = arrow->getBoundingBox();
                const fw::Vec2 p[4] = {{box.minX() - 9, box.midY()}, {box.maxX() + 9, box.midY()},
                                       {box.midX(), box.minY() - 9}, {box.midX(), box.maxY() + 9}};
                const fw::Vec2 at = p[side];
                SCOPED_TRACE(arrow->getName() + " side " + std::to_string(side) + " on " +
                             std::to_string(int(screen.width)));
                const fw::Vec2 w = W(at);
                if (w.x < 0 || w.x > 768 || w.y < 0 || w.y > 1024) continue;
                bool on_other = Touched(s->Back_Button, at);
                for (fw::Sprite* b : s->Main_Button) on_other |= b->isVisible() && Touched(b, at);
                for (fw::Sprite* f : s->Sub_Frame[0]) on_other |= f->isVisible() && Touched(f, at);
                for (fw::Sprite* o : arrows) on_other |= o != arrow && Touched(o, at);
                if (on_other) continue;
                const size_t mark = Sound_Mark();
                Tap(at);
                EXPECT_EQ(arrow->getOpacity(), 180) << "the arrow did not page";
                EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
            }
        }
    }
}

TEST_F(ArrowReach, TheControlsBesideTheArrowsKeepTheirTaps) {
    for (const fw::Size screen : {fw::Size{768, 1024}, fwtest::kTall}) {
        SCOPED_TRACE(int(screen.width));
        // The third category's button, one point from the arrow to page 2.
        Decoration_View* s = Start<Decoration_View>(screen);
        Tap({s->Main_Button[2]->getBoundingBox().maxX() - 1, s->Main_Button[2]->getPositionY()});
        EXPECT_EQ(s->Selected_Main, 2);
        EXPECT_EQ(s->Main_Next->getOpacity(), 255);
        // The first and fifth items, one point from the item arrows.
        for (int i : {0, 4}) {
            s = Start<Decoration_View>(screen);
            const fw::Rect f = s->Sub_Frame[0][i]->getBoundingBox();
            Tap({i == 0 ? f.minX() + 1 : f.maxX() - 1, f.midY()});
            EXPECT_EQ(s->Main_Cake[0]->getTag(), i);
            EXPECT_EQ(s->Sub_Pre->getOpacity(), 255);
            EXPECT_EQ(s->Sub_Next->getOpacity(), 255);
        }
        // Every arrow's area is at least 64 x 64 and holds its picture whole.
        s = Start<Decoration_View>(screen);
        const std::pair<fw::Sprite*, fw::Rect> areas[4] = {{s->Main_Next, s->Main_Next_Area},
                                                           {s->Main_Pre, s->Main_Pre_Area},
                                                           {s->Sub_Next, s->Sub_Next_Area},
                                                           {s->Sub_Pre, s->Sub_Pre_Area}};
        for (const auto& [arrow, area] : areas) {
            SCOPED_TRACE(arrow->getName());
            const fw::Rect box = arrow->getBoundingBox();
            EXPECT_GE(area.size.width, 64);
            EXPECT_GE(area.size.height, 64);
            EXPECT_TRUE(area.containsPoint(box.origin) && area.containsPoint({box.maxX(), box.maxY()}));
        }
    }
}

// ---------------------------------------------------------------------------
// A stage fading in takes no touch, even with touch on (the decoration stage
// switches it on at its build; a timer of the scene before may too): a tap on
// its back button during the fade does nothing, one after it leads back.

struct Fade_Case {
    const char* name;
    std::function<std::shared_ptr<fw::Scene>()> scene;
    fw::Vec2 back;  // its back button, in window points
    const char* back_to;
};

TEST_F(StageHints, NoStageTakesATouchBeforeItsFadeInIsOver) {
    const Fade_Case cases[] = {
        {"Cake_Making", [] { return Cake_Making::createScene(); }, {66, 947}, "Level_Screen"},
        {"Process_2", [] { return Process_2::createScene(); }, {66, 947}, "Level_Screen"},
        {"Bowl_Fill_View", [] { return Bowl_Fill_View::createScene(); }, {66, 947}, "Level_Screen"},
        {"Oven_View", [] { return Oven_View::createScene(); }, {66, 947}, "Level_Screen"},
        {"Cake_Arrage", [] { return Cake_Arrage::createScene(); }, {66, 947}, "Level_Screen"},
        {"Decoration_View", [] { return Decoration_View::createScene(); }, {66, 693}, "Level_Screen"},
        {"Level_Screen", [] { return Level_Screen::createScene(); }, {66, 947}, "Main_Screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start<Level_Screen>();
        At(1.5);
        fw::director().replaceSceneFade(c.scene(), 1.0f);
        ASSERT_EQ(Scene_Name(), c.name);
        engine_->advance(0.45);
        engine_->events().setEnabled(true);
        const size_t mark = Sound_Mark();
        engine_->events().touchDown(0, c.back);
        engine_->advance(kFrame);
        engine_->events().touchUp(0, c.back);
        EXPECT_TRUE(Sounds_From(mark).empty());
        Finish_Fade();
        engine_->advance(3.0);
        EXPECT_EQ(Scene_Name(), c.name) << "a tap before the stage was seen led back";
        // Seen: the same tap works.
        engine_->events().setEnabled(true);
        engine_->events().touchDown(0, c.back);
        engine_->advance(kFrame);
        engine_->events().touchUp(0, c.back);
        engine_->advance(3.0);
        EXPECT_EQ(Scene_Name(), c.back_to);
    }
}

}  // namespace
