// The decoration stage `Decoration_View` on the virtual clock: its layout and
// catalogue, paging categories and items at both ends, choosing a category,
// putting items on the cake and taking them off (with the praise), the badge
// path with its ad, the back button and key, and the flatter buttons of the
// small displays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/app/globals.h"
#include "game/app/layout.h"
#include "game/overlay/Hand_Indication.h"
#include "game/scenes/Level_Screen.h"
#include "game/stages/Cake_Arrage.h"
#include "game/stages/Decoration_View.h"
#include "stage_fixture.h"

namespace {

using namespace frostwick;
using fwtest::Expect_Near;

// The tables and page sums below assume six categories in pages of three and ten items in pages of
// five. If either constant changes in the stage, the place table, the x tables and the `% 3` and
// `% 5` steps have to follow.
constexpr int kCats = Decoration_View::kCategories;
constexpr int kItems = Decoration_View::kItems;

// These points serve twice: as the expected sprite positions in the build test and as the touch
// points everywhere else. A moved arrow therefore shows up first in the build test's picture
// table.
const fw::Vec2 kMain_Next{680, 974}, kMain_Pre{90, 974}, kSub_Next{738, 848}, kSub_Pre{31, 848}, kBack{66, 693};
// Both category pages share these three places, so button c sits at index c % 3: button 4 stands
// at x 391, just like button 1.
const float kButton_X[3] = {197, 391, 582};
// Items 0 to 4 and 5 to 9 share these five places; item 7 is at index 7 % 5 = 2, so x 382.
const float kSlot_X[5] = {137, 267, 382, 499, 623};
// The slot is a place on the page now shown, not a category number. Button_At(0) hits category 0
// on page 1 and category 3 on page 2, so the caller has to turn the page first.
fw::Vec2 Button_At(int slot) { return {kButton_X[slot], 974}; }
fw::Vec2 Slot_At(int slot) { return {kSlot_X[slot], 842}; }

// The catalogue as the player sees it: place, scale, pictures.
struct Place_Case {
    fw::Vec2 at;
    float scale;
    // The picture before any item is chosen. In five rows it has the same name as the picture of
    // item 0 or differs from the removal picture, so the file name says little about what is on
    // the cake; the tag does.
    const char* start;
    bool shown;
    // The picture set when an item comes off. It can equal a real item's picture: row 1 ends on
    // DC_Main_Cake_2_8.png, which is also item 7 there, so tests compare tag and visibility as
    // well.
    const char* off;
    // Filled with the item index plus one, since files count from 1 and items from 0: item 9 of
    // category 0 gives DC_Main_Cake_1_10.png.
    const char* pattern;
};
// The row number is the category number, so the order of the rows must match the order of
// `Main_Cake`.
const Place_Case kPlaces[kCats] = {
    {{382, 409}, 1.0f, "DC_Main_Cake_1_0.png", true, "DC_Main_Cake_1_0.png", "DC_Main_Cake_1_%d.png"},
    {{390, 405}, 1.0f, "DC_Main_Cake_2_1.png", false, "DC_Main_Cake_2_8.png", "DC_Main_Cake_2_%d.png"},
    {{382, 660}, 0.7f, "DC_Main_Cake_3_1.png", false, "DC_Main_Cake_3_0.png", "DC_Main_Cake_3_%d.png"},
    {{378, 447}, 1.0f, "DC_Main_Cake_4_1.png", false, "DC_Main_Cake_4_0.png", "DC_Main_Cake_4_%d.png"},
    {{379, 627}, 1.0f, "DC_Main_Cake_5_1.png", false, "DC_Main_Cake_5_6.png", "DC_Main_Cake_5_%d.png"},
    {{388, 247}, 1.0f, "DC_Main_Cake_6_1.png", false, "DC_Main_Cake_6_6.png", "DC_Main_Cake_6_%d.png"},
};

// Fixture that drives the stage by touch alone and reads the current page and selection back from
// its public sprites. It keeps no page state of its own, so its helpers stay right whatever a test
// tapped before.
class StageDecoration : public fwtest::StageTest {
protected:
    // Select, Show_Item_Page and Visible_Buttons go through `dv_`, so a test has to build before
    // using them. A second call replaces `dv_`, and sprite pointers taken from the earlier stage
    // should no longer be used.
    Decoration_View* Build(fw::Size screen = {768, 1024}) {
        dv_ = Start<Decoration_View>(screen);
        return dv_;
    }
    // The frames after the build that bring the thumbnails and badges (two categories each).
    void Items_Frames() {
        // Three frames at two categories each cover all six. Until then `Sub_Thumb` and
        // `Sub_Video` can still hold null, so tests that read them call this first or tap the
        // stage.
        for (int k = 0; k < 3; ++k) engine_->step(fw::Engine::kFrame);
    }
    // Touch down now; the clock stays put, so `After(t)` reads t seconds after the press.
    void Press(fw::Vec2 p) {
        // Each Press sets a new zero for After. The plain Tap does not touch this value, so a test
        // can tap in the middle of an animation and go on measuring from the original press.
        pressed_ = Now();
        Down(p);
    }
    void Release(fw::Vec2 p) { Up(p); }
    // Turns a delay into an absolute clock time: for a press at 0.75 s, After(0.2) runs to 0.95 s.
    // Calls after one press go in rising order.
    void After(double t) { At(pressed_ + t); }
    // A tap whose effects have all settled (page animations take 0.4 s).
    void Tap_Settled(fw::Vec2 p) {
        Tap(p);
        // Half a second leaves 0.1 s to spare after the longest page animation, so the next tap
        // meets full-size buttons and unlocked touch.
        engine_->advance(0.5);
    }
    // Selects category c through the paging and its button, leaving item page 1 alone.
    void Select(int c) {
        // Button 3 stands for the whole second page. The reading is right only at rest, because a
        // page turn hides all buttons for a moment; that is why the taps here wait until they have
        // settled.
        bool page2 = dv_->Main_Button[3]->isVisible();
        if ((c >= 3) != page2) Tap_Settled(c >= 3 ? kMain_Next : kMain_Pre);
        // A button that is already selected ignores taps, so that tap is left out. For category 4
        // seen from page 1, the page turns first and then slot 4 % 3 = 1 is tapped.
        if (dv_->Selected_Main != c) Tap_Settled(Button_At(c % 3));
        // A failed ASSERT leaves just this helper, not the test that called it, so the checks
        // after a failed Select still run and may fail as a consequence.
        ASSERT_EQ(dv_->Selected_Main, c);
    }
    void Show_Item_Page(int page) {
        // Paging shows and hides the frames of all categories together, so item 5 of category 0
        // tells the page whichever category is selected.
        bool page2 = dv_->Sub_Frame[0][5]->isVisible();
        if ((page == 2) != page2) Tap_Settled(page == 2 ? kSub_Next : kSub_Pre);
    }
    // Taps item i of the selected category, turning the item page when needed.
    void Tap_Item(int i) {
        // Item 7 means page 2 and slot 7 % 5 = 2. The page turn is waited out, but the tap on the
        // item is not, so the caller sees the state right after it.
        Show_Item_Page(i < 5 ? 1 : 2);
        Tap(Slot_At(i % 5));
    }
    // Goes by the visible flag, not the scale: a button that has just been shown and is still tiny
    // counts. The numbers come out in rising order, so the result can be compared with a plain
    // list.
    std::vector<int> Visible_Buttons() const {
        std::vector<int> v;
        for (int c = 0; c < kCats; ++c)
            if (dv_->Main_Button[c]->isVisible()) v.push_back(c);
        return v;
    }
    Decoration_View* dv_ = nullptr;
    double pressed_ = 0;
};

// ---------------------------------------------------------------- build

TEST_F(StageDecoration, BuildsThePanelTheCakeAndTheBackButton) {
    auto* d = Build();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Scene_Name(), "Decoration_View");
    EXPECT_EQ(d->Selected_Main, 0);

    // Two overlays at z 100, the third entry stays empty.
    ASSERT_NE(hnd_DV[0], nullptr);
    ASSERT_NE(hnd_DV[1], nullptr);
    EXPECT_NE(hnd_DV[0], hnd_DV[1]);
    EXPECT_EQ(hnd_DV[2], nullptr);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(hnd_DV[k]->getParent(), d);
        EXPECT_EQ(hnd_DV[k]->getLocalZOrder(), 100);
    }

    struct Picture_Case {
        fw::Sprite* s;
        const char* name;
        const char* file;
        fw::Vec2 at;
        fw::Vec2 scale;
    };
    // The back button shows the Btn_Next.png picture mirrored by an x scale of -1. Later checks of
    // its pulse therefore expect a negative x scale as well.
    const Picture_Case pictures[] = {
        {d->BG_Sprite, "BG_Sprite", "PA_BG.png", {384, 450}, {1, 1}},
        {d->Panel_Sprite, "Panel_Sprite", "DV_Panel.png", {384, 892}, {1, 1}},
        {d->Main_Next, "Main_Next", "DV_MainNext.png", kMain_Next, {1, 1}},
        {d->Main_Pre, "Main_Pre", "DV_MainPre.png", kMain_Pre, {1, 1}},
        {d->Sub_Next, "Sub_Next", "DV_Sub_Next.png", kSub_Next, {1, 1}},
        {d->Sub_Pre, "Sub_Pre", "DV_Sub_Pre.png", kSub_Pre, {1, 1}},
        {d->Cake_Mandala, "Cake_Mandala", "DV_cake_Mandala.png", {379, 271}, {1, 1}},
        {d->Back_Button, "Back_Button", "Btn_Next.png", kBack, {-1, 1}},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        ASSERT_NE(p.s, nullptr);
        EXPECT_EQ(p.s->getName(), p.name);
        EXPECT_EQ(p.s->getFile(), p.file);
        EXPECT_EQ(p.s->getParent(), d);
        EXPECT_EQ(p.s->getLocalZOrder(), 0);
        Expect_Near(p.s->getPosition(), p.at, 1e-3f);
        EXPECT_FLOAT_EQ(p.s->getScaleX(), p.scale.x);
        EXPECT_FLOAT_EQ(p.s->getScaleY(), p.scale.y);
        EXPECT_EQ(p.s->getAnchorPoint(), fw::Vec2(0.5f, 0.5f));
    }
    // Even the two "previous" arrows start bright on page 1. An arrow is dimmed by being pressed,
    // not by the page it stands on, which is why a first tap on them still runs the whole page
    // animation.
    for (fw::Sprite* arrow : {d->Main_Next, d->Main_Pre, d->Sub_Next, d->Sub_Pre}) EXPECT_EQ(arrow->getOpacity(), 255);

    for (int c = 0; c < kCats; ++c) {
        SCOPED_TRACE(c);
        fw::Sprite* b = d->Main_Button[c];
        // Node names count from 0 and picture files from 1: Main_Button[0] shows
        // DV_Main_Panal_1.png.
        EXPECT_EQ(b->getName(), "Main_Button[" + std::to_string(c) + "]");
        EXPECT_EQ(b->getFile(), "DV_Main_Panal_" + std::to_string(c + 1) + ".png");
        EXPECT_EQ(b->getPosition(), fw::Vec2(kButton_X[c % 3], 974));
        EXPECT_EQ(b->isVisible(), c < 3);
        EXPECT_EQ(b->getNumberOfRunningActions() > 0, c == 0) << "only the selected button wobbles";
    }

    for (int i = 0; i < kItems; ++i) EXPECT_EQ(d->Sub_Pos[i], fw::Vec2(kSlot_X[i % 5], 842)) << i;
    // Needed before the loop below, which reads the thumbnail and badge of each cell; in the frame
    // of the build they may still be null.
    Items_Frames();
    for (int c = 0; c < kCats; ++c)
        for (int i = 0; i < kItems; ++i) {
            SCOPED_TRACE(testing::Message() << "[" << c << "][" << i << "]");
            fw::Sprite* f = d->Sub_Frame[c][i];
            fw::Sprite* t = d->Sub_Thumb[c][i];
            fw::Sprite* v = d->Sub_Video[c][i];
            const std::string cell = "[" + std::to_string(c) + "][" + std::to_string(i) + "]";
            EXPECT_EQ(f->getName(), "Sub_Frame" + cell);
            EXPECT_EQ(t->getName(), "Sub_Thumb" + cell);
            EXPECT_EQ(v->getName(), "Sub_Video" + cell);
            EXPECT_EQ(f->getFile(), "DV_Sub_PanalThumb.png");
            EXPECT_EQ(t->getFile(), "DV_Sub_Thumb_" + std::to_string(c + 1) + "_" + std::to_string(i + 1) + ".png");
            EXPECT_EQ(v->getFile(), "DC_Video.png");
            EXPECT_EQ(f->getParent(), d);
            EXPECT_EQ(t->getParent(), f);
            EXPECT_EQ(v->getParent(), f);
            EXPECT_EQ(f->getPosition(), d->Sub_Pos[i]);
            const fw::Size fs = f->getContentSize();
            EXPECT_EQ(t->getPosition(), fw::Vec2(fs.width / 2, fs.height / 2));
            // Half the content size is the middle of the frame; the badge sits there with 20 taken
            // off its y.
            EXPECT_EQ(v->getPosition(), fw::Vec2(fs.width / 2, fs.height / 2 - 20));
            // Two separate switches decide what the player sees: visibility follows the item page
            // and opacity follows the category. Frame [2][3] is visible here but has opacity 0, so
            // it is neither seen nor tappable.
            EXPECT_EQ(f->isVisible(), i < 5);
            EXPECT_EQ(f->getOpacity(), c == 0 ? 255 : 0);
            EXPECT_EQ(t->getOpacity(), c == 0 ? 255 : 0);
            // Indices 3, 6 and 9 carry a badge. It is visible as a node yet fully transparent, and
            // the ad path depends on the opacity.
            EXPECT_EQ(v->isVisible(), i == 3 || i == 6 || i == 9);
            EXPECT_EQ(v->getOpacity(), 0) << "no badge can be seen";
        }

    for (int c = 0; c < kCats; ++c) {
        SCOPED_TRACE(c);
        fw::Sprite* m = d->Main_Cake[c];
        EXPECT_EQ(m->getName(), "Main_Cake[" + std::to_string(c) + "]");
        EXPECT_EQ(m->getFile(), kPlaces[c].start);
        EXPECT_EQ(m->getPosition(), kPlaces[c].at);
        EXPECT_FLOAT_EQ(m->getScaleX(), kPlaces[c].scale);
        EXPECT_FLOAT_EQ(m->getScaleY(), kPlaces[c].scale);
        EXPECT_EQ(m->isVisible(), kPlaces[c].shown);
        // The tag of a cake picture holds the item that is on the cake, counted from 0, and -1
        // stands for none.
        EXPECT_EQ(m->getTag(), -1);
    }

    // Drawing order: background, panel, arrows, buttons, frames (category-major),
    // plate, the six cake pictures, the back button.
    std::vector<fw::Node*> want = {d->BG_Sprite, d->Panel_Sprite, d->Main_Next, d->Main_Pre};
    for (auto* b : d->Main_Button) want.push_back(b);
    want.push_back(d->Sub_Next);
    want.push_back(d->Sub_Pre);
    for (auto& row : d->Sub_Frame)
        for (auto* f : row) want.push_back(f);
    want.push_back(d->Cake_Mandala);
    for (auto* m : d->Main_Cake) want.push_back(m);
    want.push_back(d->Back_Button);
    // The two overlays are left out because they lie at z 100, above the rest. Nodes of equal z
    // come in the order they were added, so this list also pins the order in which the stage
    // builds them.
    std::vector<fw::Node*> drawn;
    for (fw::Node* n : d->sortedChildren())
        if (n != hnd_DV[0] && n != hnd_DV[1]) drawn.push_back(n);
    // Comparing the whole list also catches a child too many or one missing, not just a wrong
    // order.
    EXPECT_EQ(drawn, want);
    for (int c : {2, 5})
        EXPECT_EQ(d->Sub_Frame[c][9]->sortedChildren(), (std::vector<fw::Node*>{d->Sub_Thumb[c][9], d->Sub_Video[c][9]}))
            << "thumbnail below the badge";

    // No tall-display fit: the layer stays where it is.
    EXPECT_EQ(d->getPosition(), fw::Vec2(0, 0));
    EXPECT_EQ(d->getScaleY(), 1.0f);
}

TEST_F(StageDecoration, TouchIsOnAtOnceKeysAfterTwoSecondsAndTheSelectedButtonWobbles) {
    auto* d = Build();
    EXPECT_TRUE(Touch_On()) << "the wobble's set-up switches touch back on";
    EXPECT_FALSE(d->isKeypadEnabled());

    // A tap right after the build already reaches the stage.
    size_t mark = Sound_Mark();
    Tap(Slot_At(1));
    EXPECT_EQ(d->Main_Cake[0]->getTag(), 1);
    // Just the first sound is compared, because putting an item on also starts the particle sound.
    EXPECT_EQ(Sounds_From(mark).front(), "tap button.mp3");

    // The wobble: 5 degrees at 0.2 s, 0 at 0.4, -5 at 0.6, 0 at 0.8, and again.
    const double want[][2] = {{0.2, 5}, {0.4, 0}, {0.6, -5}, {0.8, 0}, {1.0, 5}, {1.4, -5}};
    for (auto& w : want) {
        At(w[0]);
        EXPECT_NEAR(d->Main_Button[0]->getRotation(), w[1], 0.01) << w[0];
    }
    At(1.9);
    Back_Key();
    EXPECT_EQ(Scene_Name(), "Decoration_View") << "keys are off for 2 s";
    // One frame past the 2 s mark, so the step in which the key timer falls due has certainly run.
    At(2.0 + kFrame);
    EXPECT_TRUE(d->isKeypadEnabled());
}

// An arrow pressed late in the first second keeps its 0.3 s lock: the build's
// own 1 s switch-on changes nothing.
TEST_F(StageDecoration, AnArrowsLockIsNotCutShortByTheBuildsTimer) {
    // Each press time puts the end of the lock beyond 1 s: 0.75 + 0.3 = 1.05 and 0.99 + 0.3 =
    // 1.29. The check one frame before that end then falls after the build's own timer has fired.
    for (double at : {0.75, 0.94, 0.99}) {
        SCOPED_TRACE(at);
        auto* d = Build();
        At(at);
        Press(kSub_Next);
        Release(kSub_Next);
        ASSERT_FALSE(Touch_On());
        After(0.3 - kFrame);
        EXPECT_FALSE(Touch_On()) << "still pulsing";
        Tap(kSub_Pre);
        // A press that is taken dims its arrow to 180, so full opacity proves the tap was ignored.
        EXPECT_EQ(d->Sub_Pre->getOpacity(), 255) << "the other arrow was not taken";
        After(0.3 + kFrame);
        EXPECT_TRUE(Touch_On());
    }
}

// ---------------------------------------------------------------- category paging

struct Arrow_Case {
    const char* name;
    fw::Vec2 at;
    float out;             // shrink time of every button
    float in;              // grow time of the page's buttons
    std::vector<int> page;  // buttons shown afterwards
};

TEST_F(StageDecoration, CategoryArrowsPageTheButtons) {
    const Arrow_Case cases[] = {
        {"next", kMain_Next, 0.1f, 0.1f, {3, 4, 5}},
        {"pre on page 1", kMain_Pre, 0.2f, 0.2f, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* d = Build();
        // The case's touch point also picks the sprite, so a row has to use one of the two
        // constants and not a nearby point.
        fw::Sprite* pressed = c.at == kMain_Next ? d->Main_Next : d->Main_Pre;
        fw::Sprite* other = pressed == d->Main_Next ? d->Main_Pre : d->Main_Next;
        size_t mark = Sound_Mark();
        Press(c.at);
        EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
        // The lock begins with the press, not with the release.
        EXPECT_FALSE(Touch_On());
        EXPECT_EQ(pressed->getOpacity(), 180);
        EXPECT_EQ(other->getOpacity(), 255);
        Release(c.at);

        // The pulse: squeezed, stretched, back, then touch on at 0.3 s.
        After(0.1);
        EXPECT_NEAR(pressed->getScaleX(), 0.9f, 1e-3f);
        EXPECT_NEAR(pressed->getScaleY(), 1.1f, 1e-3f);
        After(0.2);
        EXPECT_NEAR(pressed->getScaleX(), 1.1f, 1e-3f);
        EXPECT_NEAR(pressed->getScaleY(), 0.9f, 1e-3f);
        // Checking one frame before and then exactly at 0.3 s pins the end of the lock to a single
        // frame.
        After(0.3 - kFrame);
        EXPECT_FALSE(Touch_On());
        After(0.3);
        EXPECT_TRUE(Touch_On());
        EXPECT_FLOAT_EQ(pressed->getScaleX(), 1.0f);
        EXPECT_FLOAT_EQ(pressed->getScaleY(), 1.0f);

        // Every button shrank away; the page's buttons are back at rest by 0.2 + in.
        After(0.2 + c.in + kFrame);
        EXPECT_EQ(Visible_Buttons(), c.page);
        for (int b : c.page) {
            EXPECT_FLOAT_EQ(d->Main_Button[b]->getScaleX(), 1.0f) << b;
            EXPECT_FLOAT_EQ(d->Main_Button[b]->getScaleY(), 1.0f) << b;
        }
        for (int b = 0; b < kCats; ++b)
            if (std::find(c.page.begin(), c.page.end(), b) == c.page.end()) {
                // This holds for buttons that were hidden from the start too: with "pre on page
                // 1", buttons 3 to 5 shrink along with the others and stay at scale 0.
                EXPECT_EQ(d->Main_Button[b]->getScaleX(), 0.0f) << b;
            }

        // The pressed arrow is dimmed and ignores taps; the other one turns the page back.
        mark = Sound_Mark();
        Tap_Settled(c.at);
        EXPECT_TRUE(Sounds_From(mark).empty());
        EXPECT_EQ(Visible_Buttons(), c.page);
        // The arrow not yet pressed is still bright and turns to its own page: after "next" it
        // leads back to buttons 0 to 2, after "pre" it leads on to 3 to 5. The dimming then
        // changes sides.
        Tap_Settled(other == d->Main_Next ? kMain_Next : kMain_Pre);
        const std::vector<int> back_page = other == d->Main_Next ? std::vector<int>{3, 4, 5} : std::vector<int>{0, 1, 2};
        EXPECT_EQ(Visible_Buttons(), back_page);
        EXPECT_EQ(other->getOpacity(), 180);
        EXPECT_EQ(pressed->getOpacity(), 255);
        // Ends this row's run so that the next one starts from a new engine. The test framework
        // calls TearDown once more when the body ends, so it has to bear being run twice.
        TearDown();
    }
}

TEST_F(StageDecoration, CategoryPageTimings) {
    // Next: every button gone at 0.1 s, the new page shown from 0.2 s.
    auto* d = Build();
    Press(kMain_Next);
    Release(kMain_Next);
    After(0.1 + kFrame);
    // Between 0.1 s and 0.2 s no button is visible at all, so taps and page checks made in this
    // gap would find nothing.
    EXPECT_TRUE(Visible_Buttons().empty());
    After(0.2 + kFrame);
    EXPECT_EQ(Visible_Buttons(), (std::vector<int>{3, 4, 5}));
    EXPECT_GT(d->Main_Button[3]->getScaleX(), 0.0f);

    // Pre on page 1: the hide and the show of buttons 1 to 3 fall due together
    // at 0.2 s; the hide goes first, so the page ends up shown.
    d = Build();
    Press(kMain_Pre);
    Release(kMain_Pre);
    After(0.2 - kFrame);
    // The shrink is nearly over here, but the hide has not run yet, so the flags still report the
    // page as visible.
    EXPECT_EQ(Visible_Buttons(), (std::vector<int>{0, 1, 2}));
    EXPECT_LT(d->Main_Button[1]->getScaleX(), 0.1f);
    After(0.2);
    // If the two steps due at this moment ran the other way round, the hide would come last and
    // the list would be empty.
    EXPECT_EQ(Visible_Buttons(), (std::vector<int>{0, 1, 2}));
    After(0.3);
    // The grow runs from 0.2 s to 0.4 s, so it is about half done at 0.3 s; the low bound leaves
    // room for a frame of lag.
    EXPECT_GT(d->Main_Button[1]->getScaleX(), 0.3f);
    After(0.4 + kFrame);
    EXPECT_EQ(Visible_Buttons(), (std::vector<int>{0, 1, 2}));
    EXPECT_FLOAT_EQ(d->Main_Button[1]->getScaleY(), 1.0f);
}

// ---------------------------------------------------------------- item paging

TEST_F(StageDecoration, ItemArrowsPageTheFramesOfEveryCategory) {
    struct Case {
        const char* name;
        std::vector<fw::Vec2> taps;
        int first;  // first item shown afterwards
        int dim;    // 0: Sub_Pre dimmed, 1: Sub_Next dimmed
    };
    const Case cases[] = {
        {"next", {kSub_Next}, 5, 1},
        {"pre on page 1", {kSub_Pre}, 0, 0},
        {"next then pre", {kSub_Next, kSub_Pre}, 0, 0},
        {"next twice", {kSub_Next, kSub_Next}, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* d = Build();
        std::vector<std::string> sounds;
        for (size_t k = 0; k < c.taps.size(); ++k) {
            size_t mark = Sound_Mark();
            Press(c.taps[k]);
            Release(c.taps[k]);
            auto got = Sounds_From(mark);
            sounds.insert(sounds.end(), got.begin(), got.end());
            // A tap counts unless it repeats the arrow tapped just before, since that one is
            // dimmed by now. In "next twice" the second tap starts nothing, so touch stays on.
            bool live = k == 0 || c.taps[k] != c.taps[k - 1];
            EXPECT_EQ(Touch_On(), !live);
            After(0.2 - kFrame);
            // While shrinking, the old page is still there.
            if (live) {
                // Looks at the page being left: items from 0 on the first tap, items from 5 on the
                // second. A second tap that counts occurs only in "next then pre", where page 2 is
                // showing.
                EXPECT_LT(d->Sub_Frame[0][k == 0 ? 0 : 5]->getScaleX(), 0.2f);
            }
            After(0.5);
        }
        EXPECT_EQ(d->Sub_Pre->getOpacity(), c.dim == 0 ? 180 : 255);
        EXPECT_EQ(d->Sub_Next->getOpacity(), c.dim == 1 ? 180 : 255);
        EXPECT_TRUE(Touch_On());
        for (int cat = 0; cat < kCats; ++cat)
            for (int i = 0; i < kItems; ++i) {
                fw::Sprite* f = d->Sub_Frame[cat][i];
                // With `first` at 5 the shown items are 5 to 9. The range is the same for all
                // categories, because the page is shared and not kept per category.
                bool shown = i >= c.first && i < c.first + 5;
                EXPECT_EQ(f->isVisible(), shown) << cat << "," << i;
                EXPECT_FLOAT_EQ(f->getScaleX(), shown ? 1.0f : 0.0f) << cat << "," << i;
                EXPECT_EQ(f->getOpacity(), cat == 0 ? 255 : 0) << "paging keeps the category";
            }
        TearDown();
    }
}

// ---------------------------------------------------------------- choosing a category

TEST_F(StageDecoration, ChoosingACategoryMovesTheWobbleAndShowsItsItems) {
    auto* d = Build();
    size_t mark = Sound_Mark();
    Tap(Button_At(0));  // the selected button: nothing
    EXPECT_TRUE(Sounds_From(mark).empty());

    Press(Button_At(2));
    EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
    EXPECT_EQ(d->Selected_Main, 2);
    // Unlike the arrows, a category button does not lock touch.
    EXPECT_TRUE(Touch_On());
    EXPECT_EQ(d->Main_Button[0]->getNumberOfRunningActions(), 0);
    // The rotation has to be set back along with stopping the wobble; otherwise the button would
    // stay tilted at the angle it had when the action ended.
    EXPECT_EQ(d->Main_Button[0]->getRotation(), 0.0f);
    EXPECT_GT(d->Main_Button[2]->getNumberOfRunningActions(), 0);
    Release(Button_At(2));
    After(0.2);
    // Measured from the press, this is the first peak of the swing, so the new wobble starts from
    // its beginning.
    EXPECT_NEAR(d->Main_Button[2]->getRotation(), 5.0f, 0.01f);
    for (int c = 0; c < kCats; ++c)
        for (int i = 0; i < kItems; ++i) {
            EXPECT_EQ(d->Sub_Frame[c][i]->getOpacity(), c == 2 ? 255 : 0);
            EXPECT_EQ(d->Sub_Thumb[c][i]->getOpacity(), c == 2 ? 255 : 0);
            EXPECT_EQ(d->Sub_Video[c][i]->getOpacity(), 0);
            EXPECT_EQ(d->Sub_Frame[c][i]->isVisible(), i < 5);
        }

    // On category page 2 the first slot is button 4; on item page 2 the new
    // category shows its items 6 to 10.
    Tap_Settled(kSub_Next);
    Tap_Settled(kMain_Next);
    Tap_Settled(Button_At(0));
    EXPECT_EQ(d->Selected_Main, 3);
    for (int i = 0; i < kItems; ++i) {
        EXPECT_EQ(d->Sub_Frame[3][i]->isVisible(), i >= 5) << i;
        EXPECT_EQ(d->Sub_Frame[3][i]->getOpacity(), 255) << i;
    }
    // Back on category page 1 the selected button is hidden and still wobbles.
    Tap_Settled(kMain_Pre);
    EXPECT_EQ(d->Selected_Main, 3);
    EXPECT_GT(d->Main_Button[3]->getNumberOfRunningActions(), 0);
    EXPECT_FALSE(d->Main_Button[3]->isVisible());
}

TEST_F(StageDecoration, ButtonsStillGrowingIgnoreTaps) {
    auto* d = Build();
    Press(kMain_Pre);  // page 1 again: buttons grow from 0.2 s to 0.4 s
    Release(kMain_Pre);
    After(0.3 + kFrame);
    // Touch comes back at 0.3 s while the buttons grow until 0.4 s. This assertion makes sure the
    // tap below fails because of the button's size and not because of the lock.
    ASSERT_TRUE(Touch_On());
    size_t mark = Sound_Mark();
    Tap(Button_At(1));
    EXPECT_EQ(d->Selected_Main, 0);
    EXPECT_TRUE(Sounds_From(mark).empty());
    After(0.45);
    Tap(Button_At(1));
    EXPECT_EQ(d->Selected_Main, 1);
}

// ---------------------------------------------------------------- items on the cake

TEST_F(StageDecoration, ItemsGoOnReplaceAndComeOff) {
    struct Case {
        int c, first, second;
    };
    // Every category, both item pages, the badged items 4, 7 and 10 among them.
    const Case cases[] = {{0, 0, 9}, {1, 3, 5}, {2, 6, 2}, {3, 9, 4}, {4, 1, 8}, {5, 7, 3}};
    auto* d = Build();
    // Taken before the first item goes on; comparing it at the end shows that no burst left a
    // trace in the second overlay.
    const std::string second_overlay = Tree_State(hnd_DV[1]);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.c);
        Select(k.c);
        fw::Sprite* m = d->Main_Cake[k.c];
        for (int item : {k.first, k.second}) {
            SCOPED_TRACE(item);
            Show_Item_Page(item < 5 ? 1 : 2);
            size_t mark = Sound_Mark();
            Tap(Slot_At(item % 5));
            EXPECT_EQ(m->getTag(), item);
            EXPECT_TRUE(m->isVisible());
            EXPECT_EQ(m->getFile(), fw::format(kPlaces[k.c].pattern, item + 1));
            EXPECT_EQ(m->getPosition(), kPlaces[k.c].at) << "the place stays";
            ASSERT_NE(hnd_DV[0]->Tool_Particle, nullptr);
            EXPECT_EQ(hnd_DV[0]->Tool_Particle->getPosition(), kPlaces[k.c].at);
            // One frame runs before the burst and its sound are checked, since both are expected
            // by then and not at the instant of the tap.
            engine_->advance(kFrame);
            EXPECT_TRUE(hnd_DV[0]->Tool_Particle->isActive());
            EXPECT_EQ(Sounds_From(mark), (std::vector<std::string>{"tap button.mp3", "tool_particle.mp3"}));
        }
        // The same item again takes it off.
        size_t mark = Sound_Mark();
        Tap(Slot_At(k.second % 5));
        EXPECT_EQ(m->getTag(), -1);
        EXPECT_EQ(m->getFile(), kPlaces[k.c].off);
        EXPECT_EQ(m->isVisible(), k.c == 0) << "the plain cake stays";
        auto sounds = Sounds_From(mark);
        ASSERT_FALSE(sounds.empty());
        EXPECT_EQ(sounds[0], "tap button.mp3");
        // The random bit is not seeded here, so a praise voice may or may not follow. The one
        // fixed rule is that taking an item off starts no particle sound.
        for (size_t s = 1; s < sounds.size(); ++s) EXPECT_NE(sounds[s], "tool_particle.mp3");
        engine_->advance(0.3);
    }
    EXPECT_EQ(Calls("ad_show", "gameover"), 0) << "no badge shows, so no ad";
    // Only the first overlay is used: the second never bursts or moves.
    EXPECT_EQ(hnd_DV[1]->Tool_Particle, nullptr);
    EXPECT_EQ(hnd_DV[1]->Phase_Particle, nullptr);
    EXPECT_EQ(Tree_State(hnd_DV[1]), second_overlay);
}

TEST_F(StageDecoration, EachCategoryKeepsItsItemAcrossCategoriesAndPages) {
    auto* d = Build();
    // The items are spread over both pages, so the loop turns the item page several times while
    // earlier categories already hold theirs.
    const int items[kCats] = {4, 2, 7, 0, 9, 5};
    for (int c = 0; c < kCats; ++c) {
        Select(c);
        Tap_Item(items[c]);
    }
    Select(0);
    Show_Item_Page(1);
    // Category 5 with item 5 shows DC_Main_Cake_6_6.png, the same file as when nothing is on, so
    // tag and visibility are what prove it here.
    for (int c = 0; c < kCats; ++c) {
        EXPECT_EQ(d->Main_Cake[c]->getTag(), items[c]) << c;
        EXPECT_TRUE(d->Main_Cake[c]->isVisible()) << c;
        EXPECT_EQ(d->Main_Cake[c]->getFile(), fw::format(kPlaces[c].pattern, items[c] + 1)) << c;
    }
}

TEST_F(StageDecoration, HiddenAndTransparentFramesDoNothing) {
    auto* d = Build();
    Tap_Settled(kSub_Next);
    // Slot 1 now holds item 7: item 2 (hidden) is not put on.
    Tap(Slot_At(1));
    // Slot 1 on page 2 is index 5 + 1 = 6.
    EXPECT_EQ(d->Main_Cake[0]->getTag(), 6);
    // The other categories' transparent frames under the same slot do nothing.
    for (int c = 1; c < kCats; ++c) EXPECT_EQ(d->Main_Cake[c]->getTag(), -1) << c;
    // Taps away from every control do nothing at all.
    size_t mark = Sound_Mark();
    // The last two points lie in the gaps: x 200 is between item slots 137 and 267, and x 294 is
    // halfway between buttons 197 and 391.
    for (fw::Vec2 p : {fw::Vec2{384, 500}, fw::Vec2{700, 100}, fw::Vec2{200, 842}, fw::Vec2{294, 974}}) Tap(p);
    EXPECT_TRUE(Sounds_From(mark).empty());
    EXPECT_EQ(d->Main_Cake[0]->getTag(), 6);
    EXPECT_EQ(d->Selected_Main, 0);
}

TEST_F(StageDecoration, TakingAnItemOffPraisesOnARandomBit) {
    // The removal draws one bit; on 0 the praise draws its voice next.
    const char* const voices[7] = {"NiceOne.mp3",   "Well_Done.mp3", "YouRock.mp3", "correct.mp3",
                                   "Excellent.mp3", "Fantastic.mp3", "Great.mp3"};
    auto* d = Build();
    bool seen[2] = {false, false};
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // Each round starts with a bare cake because the round before ended by taking the item
        // off, so this tap always puts item 2 on.
        Tap(Slot_At(2));
        // Lets the sounds of putting the item on be recorded before the mark below, so that the
        // exact list holds the removal's sounds alone.
        engine_->advance(kFrame);
        ASSERT_EQ(d->Main_Cake[0]->getTag(), 2);

        // A second generator with the same seed foretells the stage's draws. It has to draw the
        // same ranges in the same order; one extra draw in the stage would make the expected voice
        // wrong.
        fw::Random ref(seed);
        const bool praise = ref.range(0, 1) == 0;
        seen[praise] = true;
        // Seeded after the item is on, so nothing drawn while putting it on can use up the first
        // number.
        engine_->random().seed(seed);
        size_t mark = Sound_Mark();
        size_t lines = engine_->logger().lines().size();
        Tap(Slot_At(2));
        EXPECT_EQ(d->Main_Cake[0]->getTag(), -1);
        std::vector<std::string> want = {"tap button.mp3"};
        // The draw runs from 1 to 7 and the table from 0, so a draw of 3 expects YouRock.mp3.
        if (praise) want.push_back(voices[ref.range(1, 7) - 1]);
        EXPECT_EQ(Sounds_From(mark), want);
        bool logged = false;
        for (size_t l = lines; l < engine_->logger().lines().size(); ++l)
            logged |= engine_->logger().lines()[l].text == "Appriciation....";
        EXPECT_EQ(logged, praise);
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "the seeds cover both outcomes";
}

TEST_F(StageDecoration, ABadgedItemShowsTheAdAndLosesItsBadge) {
    // No step raises a badge; raised by hand, its item shows the ad before going on.
    auto* d = Build();
    // The badges have to exist before one can be raised by hand.
    Items_Frames();
    fw::Sprite* badge = d->Sub_Video[0][3];
    badge->setOpacity(255);
    Tap(Slot_At(3));
    EXPECT_EQ(Calls("ad_show", "gameover"), 1);
    EXPECT_EQ(badge->getLocalZOrder(), -5);
    EXPECT_EQ(badge->getOpacity(), 0);
    EXPECT_EQ(badge->getScaleX(), 0.0f);
    EXPECT_EQ(badge->getScaleY(), 0.0f);
    EXPECT_FALSE(badge->isVisible());
    EXPECT_EQ(badge->getFile(), "DC_Video.png");
    EXPECT_FALSE(engine_->logger().contains("Texture: cannot load 'DC_Video.png  ': "));
    // Wider than the check above: no picture at all may have failed to load during the test.
    for (const auto& l : engine_->logger().lines()) EXPECT_EQ(l.text.find("cannot load"), std::string::npos) << l.text;
    // The same tap that shows the ad also puts the item on; the player need not tap again.
    EXPECT_EQ(d->Main_Cake[0]->getTag(), 3);
    EXPECT_EQ(d->Main_Cake[0]->getFile(), "DC_Main_Cake_1_4.png");

    // Gone for good: the next taps take the item off and put it on without an ad.
    Tap(Slot_At(3));
    Tap(Slot_At(3));
    EXPECT_EQ(Calls("ad_show", "gameover"), 1);
    EXPECT_EQ(d->Main_Cake[0]->getTag(), 3);

    // A category change sets every badge transparent again.
    d->Sub_Video[1][6]->setOpacity(255);
    // Category 1 is the one being opened, so even the badges of the newly chosen category are
    // cleared.
    Tap(Button_At(1));
    EXPECT_EQ(d->Sub_Video[1][6]->getOpacity(), 0);
}

TEST_F(StageDecoration, TheThumbnailsComeOverTheFirstFramesOrAtTheFirstTouch) {
    struct Case {
        const char* what;
        bool touch;  // a tap on item 2 right after the build
    };
    for (const Case& k : {Case{"left to the frames", false}, Case{"a tap before them", true}}) {
        SCOPED_TRACE(k.what);
        auto* d = Build();
        if (k.touch) {
            // A single touch completes the thumbnails of all six categories at once, which the
            // loop below checks without running the frames.
            Tap(Slot_At(2));
            EXPECT_EQ(d->Main_Cake[0]->getTag(), 2);
        } else {
            EXPECT_EQ(d->Sub_Thumb[5][9], nullptr) << "the hand-over frame builds no thumbnails";
            Items_Frames();
        }
        for (int c = 0; c < kCats; ++c)
            for (int i = 0; i < kItems; ++i) {
                SCOPED_TRACE(testing::Message() << "[" << c << "][" << i << "]");
                ASSERT_NE(d->Sub_Thumb[c][i], nullptr);
                ASSERT_NE(d->Sub_Video[c][i], nullptr);
                EXPECT_EQ(d->Sub_Frame[c][i]->sortedChildren(),
                          (std::vector<fw::Node*>{d->Sub_Thumb[c][i], d->Sub_Video[c][i]}));
                EXPECT_EQ(d->Sub_Thumb[c][i]->getOpacity(), c == 0 ? 255 : 0);
            }
        // Nothing is made twice once the frames come.
        Items_Frames();
        // Two children are the thumbnail and the badge. If the frames repeated the work the touch
        // had already done, there would be more.
        for (int c = 0; c < kCats; ++c) EXPECT_EQ(d->Sub_Frame[c][0]->getChildren().size(), 2u) << c;
    }
}

// ---------------------------------------------------------------- leaving

TEST_F(StageDecoration, BackButtonAndBackKeyReturnToTheModeSelection) {
    for (bool key : {false, true}) {
        SCOPED_TRACE(key ? "back key" : "back button");
        auto* d = Build();
        Tap_Settled(Slot_At(0));
        // Past the 2 s during which keys are off, so the back key row is heard; the button row
        // uses the same start for a fair comparison.
        At(2.1);
        size_t mark = Sound_Mark();
        if (key) {
            Back_Key();
            // The key leaves in the same step and without a sound, while the button plays its
            // sound and a 0.4 s pulse first.
            EXPECT_TRUE(Sounds_From(mark).empty());
            EXPECT_EQ(Scene_Name(), "Level_Screen");
        } else {
            fw::Sprite* b = d->Back_Button;
            Press(kBack);
            EXPECT_EQ(Sounds_From(mark), std::vector<std::string>{"tap button.mp3"});
            EXPECT_FALSE(Touch_On());
            Release(kBack);
            Tap(Slot_At(1));  // ignored meanwhile
            // The tag is still 0 from the item put on at the start, so the tap on slot 1 during
            // the pulse changed nothing.
            EXPECT_EQ(d->Main_Cake[0]->getTag(), 0);
            After(0.2);
            // The pulse scales the mirrored picture, so x goes from -1 to -0.9 and must not turn
            // positive, or the button would flip over.
            EXPECT_NEAR(b->getScaleX(), -0.9f, 1e-3f);
            EXPECT_NEAR(b->getScaleY(), 0.9f, 1e-3f);
            After(0.4 - kFrame);
            EXPECT_EQ(Scene_Name(), "Decoration_View");
            After(0.4);
            EXPECT_EQ(Scene_Name(), "Level_Screen");
            EXPECT_FLOAT_EQ(b->getScaleX(), -1.0f);
        }
        EXPECT_TRUE(engine_->director().isInTransition());
        EXPECT_FALSE(Touch_On());
        EXPECT_TRUE(Loops().empty()) << "no looped sound is left playing";
        Back_Key();  // during the fade: nothing
        EXPECT_EQ(Scene_Name(), "Level_Screen");
        TearDown();
    }
}

// The screen a fresh visit shows, whatever came before.
void Expect_Fresh_Stage(Decoration_View* d) {
    EXPECT_EQ(hnd_DV[0]->getParent(), d);
    EXPECT_EQ(hnd_DV[1]->getParent(), d);
    EXPECT_EQ(d->Selected_Main, 0);
    EXPECT_GT(d->Main_Button[0]->getNumberOfRunningActions(), 0);
    for (int c = 0; c < kCats; ++c) {
        EXPECT_EQ(d->Main_Button[c]->isVisible(), c < 3) << c;
        EXPECT_EQ(d->Main_Cake[c]->getTag(), -1) << c;
        EXPECT_EQ(d->Main_Cake[c]->getFile(), kPlaces[c].start) << c;
        EXPECT_EQ(d->Main_Cake[c]->isVisible(), c == 0) << c;
        for (int i = 0; i < kItems; ++i) {
            EXPECT_EQ(d->Sub_Frame[c][i]->isVisible(), i < 5);
            EXPECT_EQ(d->Sub_Frame[c][i]->getOpacity(), c == 0 ? 255 : 0);
        }
    }
    for (fw::Sprite* arrow : {d->Main_Next, d->Main_Pre, d->Sub_Next, d->Sub_Pre}) EXPECT_EQ(arrow->getOpacity(), 255);
}

TEST_F(StageDecoration, EveryVisitStartsFromTheSameDefaults) {
    for (bool from_layering : {false, true}) {
        SCOPED_TRACE(from_layering ? "after the layering stage" : "from the mode selection, a second time");
        Build();
        // Moves each default away from its start: category page 2, category 4, item page 2, and
        // item 7 on `Main_Cake[4]`. A value carried over to the next visit would then fail the
        // check.
        Tap_Settled(kMain_Next);
        Tap_Settled(Button_At(1));
        Tap_Settled(kSub_Next);
        Tap(Slot_At(2));
        Hand_Indication* first = hnd_DV[0];
        if (from_layering) {
            Start<Cake_Arrage>()->NextScen();
        } else {
            At(2.1);
            Back_Key();
            ASSERT_EQ(Scene_Name(), "Level_Screen");
            engine_->advance(1.5);  // the mode selection takes touches 1 s after its build
            Tap({234, 340});        // its decoration icon
            engine_->advance(0.4 + kFrame);
        }
        ASSERT_EQ(Scene_Name(), "Decoration_View");
        EXPECT_TRUE(engine_->director().isInTransition());
        EXPECT_TRUE(Touch_On()) << "on as soon as it is built, during the fade too";
        // This stage was opened by the game's own scene change and not by Build, so the fixture's
        // pointer has to be fetched again.
        dv_ = Stage<Decoration_View>();
        if (!from_layering) {
            EXPECT_NE(hnd_DV[0], first) << "the new visit rewrites the overlay";
        }
        Expect_Fresh_Stage(dv_);
        TearDown();
    }
}

TEST_F(StageDecoration, TouchEndLogsItsPositionAndMovesChangeNothing) {
    auto* d = Build();
    Down(Slot_At(0));
    engine_->advance(kFrame);
    Move({384.4f, 500.6f});
    Move(kBack);
    engine_->advance(kFrame);
    Up({100.4f, 200.6f});
    // The logged position is rounded to whole numbers: 100.4 becomes 100 and 200.6 becomes 201.
    EXPECT_TRUE(engine_->logger().contains("Vec2(POSX*100,POSY*201)"));
    // The item goes on at touch down, so sliding away and lifting elsewhere does not take it back.
    EXPECT_EQ(d->Main_Cake[0]->getTag(), 0);
    EXPECT_EQ(Scene_Name(), "Decoration_View");
    EXPECT_FLOAT_EQ(d->Back_Button->getScaleX(), -1.0f) << "a move over the back button does nothing";
}

// ---------------------------------------------------------------- small displays

TEST_F(StageDecoration, SmallDisplaysFlattenTheButtonsOnly) {
    auto* d = Build({640, 1136});
    // The expected values below are multiples of this factor, so the test stops here if the
    // display gives another one.
    ASSERT_FLOAT_EQ(Scale_XY, 0.8f);
    for (fw::Sprite* s : {d->Main_Next, d->Main_Pre, d->Sub_Next, d->Sub_Pre, d->Main_Button[0], d->Main_Button[4],
                          d->Sub_Frame[0][0], d->Sub_Frame[5][9]}) {
        EXPECT_FLOAT_EQ(s->getScaleX(), 1.0f) << s->getName();
        EXPECT_FLOAT_EQ(s->getScaleY(), 0.8f) << s->getName();
    }
    EXPECT_FLOAT_EQ(d->Back_Button->getScaleX(), -1.0f);
    EXPECT_FLOAT_EQ(d->Back_Button->getScaleY(), 0.8f);
    for (fw::Sprite* s : {d->BG_Sprite, d->Panel_Sprite, d->Cake_Mandala, d->Main_Cake[0]})
        EXPECT_FLOAT_EQ(s->getScaleY(), 1.0f) << s->getName();
    // The third cake part keeps its own scale of 0.7 in y; the display factor would have made it
    // 0.56.
    EXPECT_FLOAT_EQ(d->Main_Cake[2]->getScaleY(), 0.7f);
    // No tall-display fit here, though the display class has it.
    EXPECT_TRUE(isIphon5);
    EXPECT_EQ(d->getPosition(), fw::Vec2(0, 0));
    EXPECT_EQ(d->getScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(d->BG_Sprite->getScaleY(), 1.0f);

    // The arrow pulse, the page grow-in and the back pulse keep the factor.
    Press(kSub_Next);
    Release(kSub_Next);
    After(0.1);
    // The pulse multiplies with the display factor: 1.1 * 0.8 = 0.88 here and 0.9 * 0.8 = 0.72 at
    // the next step.
    EXPECT_NEAR(d->Sub_Next->getScaleY(), 1.1f * 0.8f, 1e-3f);
    After(0.2);
    EXPECT_NEAR(d->Sub_Next->getScaleY(), 0.9f * 0.8f, 1e-3f);
    After(0.5);
    EXPECT_FLOAT_EQ(d->Sub_Next->getScaleY(), 0.8f);
    EXPECT_FLOAT_EQ(d->Sub_Frame[0][7]->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(d->Sub_Frame[0][7]->getScaleY(), 0.8f);
    Press(kMain_Next);
    Release(kMain_Next);
    After(0.5);
    // Button 5 has shrunk to 0 and grown again; it must come back to 0.8 and not to a full 1.
    EXPECT_FLOAT_EQ(d->Main_Button[5]->getScaleY(), 0.8f);

    // The flatter frames and buttons still take taps at their places.
    Tap_Settled(Button_At(2));
    EXPECT_EQ(d->Selected_Main, 5);
    Tap(Slot_At(4));
    EXPECT_EQ(d->Main_Cake[5]->getTag(), 9);

    At(2.5);
    Press(kBack);
    Release(kBack);
    After(0.2);
    EXPECT_NEAR(d->Back_Button->getScaleX(), -0.9f, 1e-3f);
    // Only y carries the factor, so the same pulse gives -0.9 in x and 0.72 in y.
    EXPECT_NEAR(d->Back_Button->getScaleY(), 0.9f * 0.8f, 1e-3f);
    After(0.4);
    EXPECT_EQ(Scene_Name(), "Level_Screen");
}

}  // namespace
