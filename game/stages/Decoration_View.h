// `Decoration_View`: the last stage, where the child dresses the finished cake.
//
// A panel at the top holds two rows: six category buttons (three per page,
// paged by `Main_Pre` / `Main_Next`) and ten item thumbnails of the selected
// category (five per page, paged by `Sub_Pre` / `Sub_Next`; the item page is
// shared by every category). Tapping an item puts it on the cake at its
// category's place, replacing the category's earlier item; tapping it again
// takes it off. The mirrored back button or the back key leaves to
// `Level_Screen`; there is no next stage.
//
// State lives in sprite properties:
//   - the four arrows: opacity 255 reacts, 180 is dimmed and ignores taps;
//   - `Main_Button`[c]: visible on the shown category page; the selected one
//     wobbles without end, and a button with any running action ignores taps;
//   - `Sub_Frame`[c][i] (the touch targets) and `Sub_Thumb`[c][i]: visible on
//     the shown item page, opacity 255 for the selected category, else 0;
//   - `Sub_Video`[c][i]: marked visible for items 4, 7 and 10, always transparent;
//     thumbnails and badges are made over the frames after the build, two
//     categories a frame (all at once when a touch comes first);
//   - `Main_Cake`[c]: tag = index of the item on the cake, -1 for none.
// The arrows answer a finger on a touch area larger than their pictures
// (Finger_Area), growing away from their neighbours.
#pragma once

#include "game/scenes/Scene_Base.h"

namespace frostwick {

class Decoration_View : public Scene_Base<Decoration_View> {
public:
    static constexpr int kCategories = 6;
    static constexpr int kItems = 10;
    static constexpr int kPage_Items = 5;
    static constexpr int kPage_Buttons = 3;

    bool init() override;
    // The pictures it loads, and those decoded ahead while it runs.
    static const Pictures& Scene_Pictures();
    static Pictures Next_Pictures();
    // Its items on the cake, decoded as the child chooses them.
    static Pictures Chosen_Pictures();
    bool onTouchBegan(fw::Touch* touch, fw::Event* event) override;

    // Every button stops and stands straight; the selected one wobbles; touch on.
    void Selected_Effect();
    // Shows the "gameover" placement and waits for nothing.
    void VideoAdsCall();

    // The step due now as the hand shows it: an item of the chosen category while
    // it has none on the cake, else a category that has none (or the arrow to its
    // page); nothing once every category is on the cake.
    Hint Next_Hint() const;

    fw::Sprite* BG_Sprite = nullptr;
    fw::Sprite* Panel_Sprite = nullptr;
    fw::Sprite* Main_Next = nullptr;  // shows category page 2
    fw::Sprite* Main_Pre = nullptr;   // shows category page 1
    fw::Sprite* Main_Button[kCategories] = {};
    int Selected_Main = 0;
    fw::Vec2 Sub_Pos[kItems];
    fw::Sprite* Sub_Next = nullptr;  // shows item page 2
    fw::Sprite* Sub_Pre = nullptr;   // shows item page 1
    fw::Sprite* Sub_Thumb[kCategories][kItems] = {};  // child of the frame with the same indices
    fw::Sprite* Sub_Frame[kCategories][kItems] = {};  // the touch targets
    fw::Sprite* Sub_Video[kCategories][kItems] = {};  // child of the frame with the same indices
    fw::Sprite* Cake_Mandala = nullptr;
    fw::Sprite* Main_Cake[kCategories] = {};  // each category's decoration on the cake
    fw::Sprite* Back_Button = nullptr;
    // Where a finger works each arrow.
    fw::Rect Main_Next_Area, Main_Pre_Area, Sub_Next_Area, Sub_Pre_Area;

private:
    // The touch is on the arrow's area and the arrow at full opacity.
    bool Arrow_Ready(const fw::Sprite* arrow, const fw::Rect& area) const;
    // The arrows' touch areas, from the boxes of every control at rest.
    void Place_Arrow_Areas();
    // Tap sound and touch off; the pressed arrow dims and its partner in the row
    // lights up; the pressed one squeezes and springs back (0.3 s), then touch
    // comes back on.
    void Press_Arrow(fw::Sprite* pressed, fw::Sprite* partner);
    // Category page: every button shrinks away in `out` s; `first`..`first`+2
    // come back after 0.2 s, growing in `in` s.
    void Show_Button_Page(int first, float out, float in);
    // Item page: every frame shrinks away; items `first`..`first`+4 of every
    // category come back after 0.2 s.
    void Show_Item_Page(int first);
    // The selected category's frames and thumbnails become opaque, all others transparent.
    void Show_Category_Items(int c);
    // Tap on item i of the selected category: on, replaced, or off again.
    void Apply_Item(int i);
    // The thumbnails and badges of the categories from `Items_Built` up to `upto`.
    void Build_Items(int upto);
    // The categories still without them, two a frame from the next frame on.
    void Build_Items_Later();
    int Items_Built = 0;  // categories whose frames hold their thumbnail and badge
};

}  // namespace frostwick
