/*
 * Builds the cake decorating stage and answers its taps. `init` lays out the panel, the item
 * frames and one cake sprite per category, and leaves thumbnails and badges to later frames. A
 * touch is offered to the arrows, then to the category buttons, and separately to the selected
 * category's items and the back button. `Selected_Main` ties these together: it picks the row of
 * frames that reacts and the cake sprite that `Apply_Item` changes. Paging works on visibility and
 * choosing a category works on opacity, so an item takes a tap only when both agree.
 */
#include "game/stages/Decoration_View.h"

#include <algorithm>

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/app/ads.h"
#include "game/app/globals.h"
#include "game/stages/kitchen_tool.h"

namespace frostwick {

namespace {

// Each category's place on the cake. Every picture of a category is drawn in
// the same frame, centred on this place.
struct Cake_Place {
    // Layout units; `init` multiplies them by `POSX()` and `POSY()`, so they must not be scaled
    // here already.
    float x, y;
    float scale;
    // Must hold exactly one %d. `Apply_Item` fills it with the item index plus one, so index 0
    // gives picture 1.
    const char* pattern;  // item m -> picture, m = 1..10
    const char* start;    // picture at construction
    // Seen only for category 0, because the other categories' sprites are also hidden when their
    // item comes off.
    const char* off;      // picture once its item is taken off
};

const Cake_Place kPlaces[Decoration_View::kCategories] = {
    {382, 409, 1.0f, "DC_Main_Cake_1_%d.png", "DC_Main_Cake_1_0.png", "DC_Main_Cake_1_0.png"},  // the cake body
    {390, 405, 1.0f, "DC_Main_Cake_2_%d.png", "DC_Main_Cake_2_1.png", "DC_Main_Cake_2_8.png"},  // creams
    {382, 660, 0.7f, "DC_Main_Cake_3_%d.png", "DC_Main_Cake_3_1.png", "DC_Main_Cake_3_0.png"},  // toppers
    {378, 447, 1.0f, "DC_Main_Cake_4_%d.png", "DC_Main_Cake_4_1.png", "DC_Main_Cake_4_0.png"},  // fruit
    {379, 627, 1.0f, "DC_Main_Cake_5_%d.png", "DC_Main_Cake_5_1.png", "DC_Main_Cake_5_6.png"},  // candles
    {388, 247, 1.0f, "DC_Main_Cake_6_%d.png", "DC_Main_Cake_6_1.png", "DC_Main_Cake_6_6.png"},  // plate sweets
};

// The three places repeat because both category pages use the same spots; visibility decides which
// button of a pair is seen, for example 0 or 3 at 197.
const float kButton_X[Decoration_View::kCategories] = {197, 391, 582, 197, 391, 582};
// Indexed by item modulo `kPage_Items`: item 7 belongs to the second page and takes slot 2, at
// 382.
const float kSlot_X[Decoration_View::kPage_Items] = {137, 267, 382, 499, 623};

// Items 4, 7 and 10 carry a video badge.
bool Has_Badge(int i) { return i % 3 == 0 && i > 1; }

}  // namespace

const Pictures& Decoration_View::Scene_Pictures() {
    // Made once, when the stage before asks for them ahead: the build only reads them.
    static const Pictures list = [] {
        Pictures out = Join({Stage_Pictures(),
                             {"PA_BG.png", "DV_Panel.png", "DV_MainNext.png", "DV_MainPre.png", "DV_Sub_Next.png",
                              "DV_Sub_Pre.png", "DV_Sub_PanalThumb.png", "DC_Video.png", "DV_cake_Mandala.png"},
                             Numbered("DV_Main_Panal_%d.png", 1, kCategories)});
        for (int c = 0; c < kCategories; ++c) {
            // File names count from 1 and the arrays from 0, so c = 0, i = 9 gives
            // `DV_Sub_Thumb_1_10.png`.
            for (int i = 0; i < kItems; ++i) out.push_back(fw::format("DV_Sub_Thumb_%d_%d.png", c + 1, i + 1));
            out.push_back(kPlaces[c].start);
            out.push_back(kPlaces[c].off);
        }
        return out;
    }();
    return list;
}
// Gives 6 x 10 = 60 names, category by category, kept apart from `Scene_Pictures` because a child
// will usually put only a few of them on the cake.
Pictures Decoration_View::Chosen_Pictures() {
    Pictures out;
    for (const Cake_Place& p : kPlaces) {
        const Pictures items = Numbered(p.pattern, 1, kItems);
        out.insert(out.end(), items.begin(), items.end());
    }
    return out;
}
Pictures Decoration_View::Next_Pictures() { return Level_Pictures(); }

bool Decoration_View::init() {
    if (!fw::Layer::init()) return false;
    const float X = POSX(), Y = POSY();
    const fw::Vec2 rest = Button_Scale();

    // Set before the frames are made, since their starting opacity depends on it.
    Selected_Main = 0;

    // Two overlays: the first gives the reward bursts, the second is never driven.
    Add_Guidance(hnd_DV[0], "hnd_DV[0]");
    Add_Guidance(hnd_DV[1], "hnd_DV[1]");

    BG_Sprite = Add_Picture(this, "PA_BG.png", "BG_Sprite");
    BG_Sprite->setPosition(fw::director().getWinSize().width / 2, Y * 450);
    BG_Sprite->setScale(X, Y);

    Panel_Sprite = Add_Picture(this, "DV_Panel.png", "Panel_Sprite");
    Panel_Sprite->setPosition(X * 384, Y * 892);
    Panel_Sprite->setScale(X, Y);

    Main_Next = Add_Picture(this, "DV_MainNext.png", "Main_Next");
    Main_Next->setPosition(X * 680, Y * 974);
    Main_Next->setScale(rest.x, rest.y);
    Main_Next->setOpacity(255);

    Main_Pre = Add_Picture(this, "DV_MainPre.png", "Main_Pre");
    Main_Pre->setPosition(X * 90, Y * 974);
    Main_Pre->setScale(rest.x, rest.y);
    Main_Pre->setOpacity(255);

    for (int c = 0; c < kCategories; ++c) {
        Main_Button[c] = Add_Picture(this, fw::format("DV_Main_Panal_%d.png", c + 1), Indexed("Main_Button", c));
        Main_Button[c]->setPosition(X * 384, Y * 892);
        Main_Button[c]->setPosition(X * kButton_X[c], Y * 974);
        Main_Button[c]->setScale(rest.x, rest.y);
        Main_Button[c]->setVisible(c < kPage_Buttons);
    }

    Sub_Next = Add_Picture(this, "DV_Sub_Next.png", "Sub_Next");
    Sub_Next->setPosition(X * 738, Y * 848);
    Sub_Next->setScale(rest.x, rest.y);
    Sub_Next->setOpacity(255);

    Sub_Pre = Add_Picture(this, "DV_Sub_Pre.png", "Sub_Pre");
    Sub_Pre->setPosition(X * 31, Y * 848);
    Sub_Pre->setScale(rest.x, rest.y);
    Sub_Pre->setOpacity(255);

    // Items five apart share a slot, so items 0 and 5 get the same position and must not be
    // visible together.
    for (int i = 0; i < kItems; ++i) Sub_Pos[i] = {X * kSlot_X[i % kPage_Items], Y * 842};

    // The frames now; their thumbnails and badges over the next frames (Build_Items).
    const std::string frame_file = "DV_Sub_PanalThumb.png";
    for (int c = 0; c < kCategories; ++c) {
        for (int i = 0; i < kItems; ++i) {
            fw::Sprite* frame = Add_Picture(this, frame_file, Indexed("Sub_Frame", c, i));
            frame->setPosition(Sub_Pos[i]);
            frame->setScale(rest.x, rest.y);
            frame->setVisible(false);
            frame->setOpacity(c == Selected_Main ? 255 : 0);
            Sub_Frame[c][i] = frame;
        }
    }
    // The first five frames of every category become visible, not just the selected one's. Opacity
    // alone then tells the categories apart, and changing category keeps the item page that is
    // showing.
    for (int c = 0; c < kCategories; ++c)
        for (int i = 0; i < kPage_Items; ++i) Sub_Frame[c][i]->setVisible(true);

    Cake_Mandala = Add_Picture(this, "DV_cake_Mandala.png", "Cake_Mandala");
    Cake_Mandala->setPosition(X * 379, Y * 271);
    Cake_Mandala->setScale(X, Y);

    for (int c = 0; c < kCategories; ++c) {
        const Cake_Place& p = kPlaces[c];
        Main_Cake[c] = Add_Picture(this, p.start, Indexed("Main_Cake", c));
        Main_Cake[c]->setPosition(X * p.x, Y * p.y);
        Main_Cake[c]->setScale(X * p.scale, Y * p.scale);
        Main_Cake[c]->setVisible(c == 0);  // the plain cake is always there
        // Item indices run from 0 to 9, so -1 matches no item in `Apply_Item`, and `Next_Hint`
        // reads a negative tag as a category still to be done.
        Main_Cake[c]->setTag(-1);
    }

    Back_Button = Add_Back_Button({X * 66, Y * 693}, Scale_XY, 0);
    // Needs the back button, category buttons, frames and arrows already placed and scaled,
    // because it measures their bounding boxes.
    Place_Arrow_Areas();
    Watch_Hints(hnd_DV[0], Back_Button);

    Build_Epilogue();
    Selected_Effect();  // ends with touch on: the stage reacts at once
    Build_Items_Later();
    return true;
}

// `upto` is exclusive and must not exceed `kCategories`, the size of the arrays. The member itself
// is the loop counter, so a call carries on where the last one ended: with 2 built and `upto` 4 it
// makes categories 2 and 3. Once all are built, another call does nothing.
void Decoration_View::Build_Items(int upto) {
    const std::string badge_file = "DC_Video.png";
    for (; Items_Built < upto; ++Items_Built) {
        const int c = Items_Built;
        for (int i = 0; i < kItems; ++i) {
            fw::Sprite* frame = Sub_Frame[c][i];
            const fw::Size fs = frame->getContentSize();

            fw::Sprite* thumb =
                Add_Centred(frame, fw::format("DV_Sub_Thumb_%d_%d.png", c + 1, i + 1), Indexed("Sub_Thumb", c, i));
            thumb->setOpacity(c == Selected_Main ? 255 : 0);
            Sub_Thumb[c][i] = thumb;

            fw::Sprite* badge = Add_Picture(frame, badge_file, Indexed("Sub_Video", c, i));
            // Measured inside the frame, the badge's parent: centred across and 20 units below the
            // middle.
            badge->setPosition(fs.width / 2, fs.height / 2 - 20);
            badge->setVisible(Has_Badge(i));
            badge->setOpacity(0);
            Sub_Video[c][i] = badge;
        }
    }
}

void Decoration_View::Build_Items_Later() {
    // Two categories a frame, each piece in the frame after the last: the hand-over
    // frame carries the rest of the build alone. The fade hides the panel meanwhile.
    if (Items_Built >= kCategories) return;
    // The count goes 0, 2, 4, 6 and the chain ends. If a touch has built everything in between,
    // the waiting callback asks for min(8, 6) = 6, finds nothing to do and schedules no more.
    scheduleOnce([this] {
        Build_Items(std::min(Items_Built + 2, kCategories));
        Build_Items_Later();
    }, 0);
}

void Decoration_View::Selected_Effect() {
    for (fw::Sprite* b : Main_Button) {
        // Ends the earlier endless wobble, which would otherwise go on beside the new one. It can
        // stop at any angle, hence the reset to 0 below.
        b->stopAllActions();
        b->setRotation(0);
    }
    Main_Button[Selected_Main]->runAction(fw::repeatForever(fw::sequence(
        fw::rotateTo(0.2f, 5), fw::rotateTo(0.2f, 0), fw::rotateTo(0.2f, -5), fw::rotateTo(0.2f, 0))));
    Touch_Enable();
}

void Decoration_View::VideoAdsCall() { Ads::Show("gameover"); }

void Decoration_View::Place_Arrow_Areas() {
    fw::Sprite* arrows[4] = {Main_Next, Main_Pre, Sub_Next, Sub_Pre};
    fw::Rect* areas[4] = {&Main_Next_Area, &Main_Pre_Area, &Sub_Next_Area, &Sub_Pre_Area};
    // One page of buttons and one row of frames are enough, because the second page and the other
    // categories rest on the same spots. Each arrow is kept clear of 1 + 3 + 5 controls and the 3
    // other arrows, 12 boxes in all.
    std::vector<fw::Rect> controls = {Back_Button->getBoundingBox()};
    for (int c = 0; c < kPage_Buttons; ++c) controls.push_back(Main_Button[c]->getBoundingBox());
    for (int i = 0; i < kPage_Items; ++i) controls.push_back(Sub_Frame[0][i]->getBoundingBox());
    for (int k = 0; k < 4; ++k) {
        std::vector<fw::Rect> others = controls;
        for (fw::Sprite* a : arrows)
            if (a != arrows[k]) others.push_back(a->getBoundingBox());
        *areas[k] = Finger_Area(arrows[k]->getBoundingBox(), others);
    }
}

bool Decoration_View::Arrow_Ready(const fw::Sprite* arrow, const fw::Rect& area) const {
    return area.containsPoint(Touch_Point) && arrow->getOpacity() == 255;
}

// Searches in three passes: an item of the selected category, a visible button of another
// undecorated category, then the arrow leading to a hidden one. Each pass skips sprites that are
// still moving, so the result can also be empty for a moment during a page change.
Hint Decoration_View::Next_Hint() const {
    const int s = Selected_Main;
    if (Main_Cake[s]->getTag() < 0)
        for (const fw::Sprite* f : Sub_Frame[s]) {
            // Only a frame that would take the tap and has come to rest qualifies, and its spot
            // must also pass `Clear_Of_Back`.
            const Hint tap = Hint::Tap(f->getPosition());
            if (f->isVisible() && f->getOpacity() == 255 && f->getNumberOfRunningActions() == 0 && Clear_Of_Back(tap))
                return tap;
        }
    for (int c = 0; c < kCategories; ++c) {
        const fw::Sprite* b = Main_Button[c];
        if (c != s && Main_Cake[c]->getTag() < 0 && b->isVisible() && b->getNumberOfRunningActions() == 0)
            return Hint::Tap(b->getPosition());
    }
    for (int c = 0; c < kCategories; ++c) {
        // Categories 0 to 2 are on the first page and 3 to 5 on the second. If only category 4 is
        // left and its button is hidden, the hint points to `Main_Next`.
        const fw::Sprite* arrow = c < kPage_Buttons ? Main_Pre : Main_Next;
        if (c != s && Main_Cake[c]->getTag() < 0 && !Main_Button[c]->isVisible() && arrow->getOpacity() == 255 &&
            arrow->getNumberOfRunningActions() == 0)
            return Hint::Tap(arrow->getPosition());
    }
    return {};
}

void Decoration_View::Press_Arrow(fw::Sprite* pressed, fw::Sprite* partner) {
    Tap_Sound();
    // Touch comes back only through the last step of the sequence below, so anything that stops
    // the arrow's actions early would leave the stage deaf to taps.
    Touch_Disable();
    partner->setOpacity(255);
    pressed->setOpacity(180);
    const float X = POSX(), Y = POSY() * Scale_XY;
    pressed->runAction(fw::sequence(fw::scaleTo(0.1f, X * 0.9f, Y * 1.1f), fw::scaleTo(0.1f, X * 1.1f, Y * 0.9f),
                                    fw::scaleTo(0.1f, X, Y), fw::call([this] { Touch_Enable(); })));
}

// Buttons of the wanted page run both sequences at once: shrink and hide, then show and grow. The
// show falls due at 0.2 s, so `out` must not be longer than that, or the late hide would remove
// the buttons just brought back.
void Decoration_View::Show_Button_Page(int first, float out, float in) {
    const fw::Vec2 rest = Button_Scale();
    // Added before the grow-in, so when both fall due in one frame the hide goes first.
    for (fw::Sprite* b : Main_Button) b->runAction(fw::sequence(fw::scaleTo(out, 0), fw::hide()));
    for (int c = first; c < first + kPage_Buttons; ++c)
        Main_Button[c]->runAction(
            fw::sequence(fw::delay(0.2f), fw::show(), fw::easeBackOut(fw::scaleTo(in, rest.x, rest.y))));
}

void Decoration_View::Show_Item_Page(int first) {
    const fw::Vec2 rest = Button_Scale();
    // All 60 frames shrink, then 30 return, five per category. This loop has to stay ahead of the
    // next one: hide and show both fall due at 0.2 s, and the hide must run first.
    for (auto& row : Sub_Frame)
        for (fw::Sprite* f : row) f->runAction(fw::sequence(fw::scaleTo(0.2f, 0), fw::hide()));
    for (auto& row : Sub_Frame)
        for (int i = first; i < first + kPage_Items; ++i)
            row[i]->runAction(
                fw::sequence(fw::delay(0.2f), fw::show(), fw::easeBackOut(fw::scaleTo(0.2f, rest.x, rest.y))));
}

void Decoration_View::Show_Category_Items(int c) {
    // The loops below use every thumbnail and badge pointer, and those stay null until their
    // category is built.
    Build_Items(kCategories);
    for (int k = 0; k < kCategories; ++k)
        for (int i = 0; i < kItems; ++i) {
            Sub_Frame[k][i]->setOpacity(0);
            Sub_Thumb[k][i]->setOpacity(0);
            Sub_Video[k][i]->setOpacity(0);
        }
    for (int i = 0; i < kItems; ++i) {
        Sub_Frame[c][i]->setOpacity(255);
        Sub_Thumb[c][i]->setOpacity(255);
    }
}

void Decoration_View::Apply_Item(int i) {
    const int s = Selected_Main;
    Progress();
    Tap_Sound();

    fw::Sprite* badge = Sub_Video[s][i];
    if (badge->getOpacity() == 255) {
        // The badge goes for good; its picture stays the badge's own.
        badge->setLocalZOrder(-5);
        badge->setOpacity(0);
        badge->setScale(0);
        badge->setVisible(false);
        VideoAdsCall();
    }

    fw::Sprite* cake = Main_Cake[s];
    // The tag tells a second tap on the same item from a new choice. With `Selected_Main` 2,
    // tapping item 3 sets tag 3 and shows `DC_Main_Cake_3_4.png`; tapping it again returns the tag
    // to -1 and hides the sprite.
    if (cake->getTag() == i) {
        if (fw::randomInt(0, 1) == 0) appriciation();
        cake->setTag(-1);
        cake->setTexture(kPlaces[s].off);
        if (s != 0) cake->setVisible(false);  // the plain cake stays
    } else {
        if (s != 0) cake->setVisible(true);
        hnd_DV[0]->Particle(cake->getPosition(), 0, false);
        cake->setTag(i);
        cake->setTexture(fw::format(kPlaces[s].pattern, i + 1));
        // Chosen just now and shown in this frame: the window gives its decode a few
        // milliseconds rather than hold the frame back (replays take it in at the frame's end).
        fw::TextureCache& cache = fw::textures();
        if (!cache.options().waitToDraw) cache.waitFor(*cache.get(cake->getFile()), 0.008);
    }
}

bool Decoration_View::onTouchBegan(fw::Touch*, fw::Event*) {
    Build_Items(kCategories);  // a touch before the last piece: the rest now
    const fw::Vec2 p = Touch_Point;

    // Panel controls: the first that takes the touch acts.
    if (Arrow_Ready(Main_Next, Main_Next_Area)) {
        Progress();
        Press_Arrow(Main_Next, Main_Pre);
        Show_Button_Page(kPage_Buttons, 0.1f, 0.1f);
    } else if (Arrow_Ready(Main_Pre, Main_Pre_Area)) {
        Progress();
        Press_Arrow(Main_Pre, Main_Next);
        Show_Button_Page(0, 0.2f, 0.2f);
    } else if (Arrow_Ready(Sub_Next, Sub_Next_Area)) {
        Progress();
        Press_Arrow(Sub_Next, Sub_Pre);
        Show_Item_Page(kPage_Items);
    } else if (Arrow_Ready(Sub_Pre, Sub_Pre_Area)) {
        Progress();
        Press_Arrow(Sub_Pre, Sub_Next);
        Show_Item_Page(0);
    } else {
        for (int c = 0; c < kCategories; ++c) {
            fw::Sprite* b = Main_Button[c];
            // The selected button wobbles without end and so always has a running action, which
            // means tapping it again does nothing.
            if (!Touched(b, p) || b->getNumberOfRunningActions() != 0 || !b->isVisible()) continue;
            Progress();
            Tap_Sound();
            // Must change before the two calls below: `Selected_Effect` reads it to choose the
            // button that wobbles, and the item loop further down uses it to pick its row.
            Selected_Main = c;
            Selected_Effect();
            Show_Category_Items(c);
        }
    }

    // Items of the selected category.
    for (int i = 0; i < kItems; ++i) {
        // Frames of all categories lie on top of each other, so only the selected row is tested.
        // The visibility check then rules out the item page not showing, leaving one candidate per
        // slot.
        fw::Sprite* f = Sub_Frame[Selected_Main][i];
        if (Touched(f, p) && f->isVisible() && f->getOpacity() == 255) Apply_Item(i);
    }

    if (Touched(Back_Button, p)) Press_Back_Button(Back_Button, Scale_XY);
    return true;
}

}  // namespace frostwick
