// `Process_2`, the batter stage, played headless on the virtual clock: its
// build, every step with its timings and sounds up to the hand-over, the butter
// plate's pictures, the eggs, leaving early with a loop playing, and the
// tall-display fit (misses and back before the hand-over: stage_common_test).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/stages/Process_2.h"
#include "stage_fixture.h"
#include "stage_plays.h"

namespace {

using namespace frostwick;
using namespace fwtest::process_2;
using fwtest::Expect_Near;

// The two sounds that play as loops, the mixer with the blender and the pouring sound with the
// spoon. The tests compare the whole list from Loops() with one of them, so a second loop running
// at the same time also fails.
const std::string kStir = "Dry Fruit Crush pour in glass.mp3", kMixer = "Mixer run.mp3";

// Fixture for the batter stage. StageTest is named first among the bases so that it is built
// before Plays receives the pointer to it. The inheritance is public because the lambdas in the
// Locked_Case table call At, Drag and Play_To through a plain Batter reference.
class Batter : public fwtest::StageTest, public Plays {
public:
    Batter() : Plays(this) {}
    // Adds 1 for each direct child named "Star". A star hung under another node would not be
    // counted.
    int Stars() {
        int n = 0;
        for (auto& c : Stage<Process_2>()->getChildren()) n += c->getName() == "Star";
        return n;
    }
    // A layer that grows in from `start` over `seconds` to full size and
    // opacity; `during` runs while it grows.
    void Expect_Grows(fw::Sprite* layer, double start, double seconds, const std::function<void()>& during = {}) {
        SCOPED_TRACE(layer->getName());
        // The call has to come more than two frames before the growth starts, or the layer's
        // closed state could not be seen any more.
        ASSERT_LT(Now(), start - 2 * kFrame);
        At(start - 2 * kFrame);
        EXPECT_EQ(layer->getScaleX(), 0.0f);
        // Three frames before the end the layer must be past half size but not full. A growth that
        // ends early fails the upper bound, and one that starts late or crawls fails the lower
        // one.
        At(start + seconds - 3 * kFrame);
        EXPECT_GT(layer->getScaleX(), 0.5f);
        EXPECT_LT(layer->getScaleX(), 1.0f);
        // Runs close to the end of the growth, so a caller can check what must still be going on
        // then, such as the drops or the milk stream.
        if (during) during();
        // The clock stays one frame past the end on return, so the caller's next time must lie
        // after that. Sugar, for example, grows from t + 1 to t + 3 and the test goes on at about
        // t + 3.7.
        At(start + seconds + kFrame);
        EXPECT_FLOAT_EQ(layer->getScaleX(), 1.0f);
        EXPECT_FLOAT_EQ(layer->getScaleY(), 1.0f);
        EXPECT_EQ(layer->getOpacity(), 255);
    }
};

// One expected picture. The pointer to member lets the table be written without a stage, and the
// loop reads the sprite from the stage under test with s->*r.member. The one scale value is
// checked on both axes.
struct Layout_Row {
    fw::Sprite* Process_2::*member;
    const char* name;
    const char* file;
    fw::Vec2 pos;
    float scale;
    int opacity;
    bool visible;
    int z;
};

TEST_F(Batter, BuildPlacesEveryPicture) {
    Process_2* s = Start<Process_2>();
    // Opacity doubles as the lock: a tool at 254 cannot be taken yet and is raised to 255 when its
    // turn comes. The sugar pack starts at 255 because it is the first step. The milk bottle is
    // 255 too, but waits far to the right at x 1300.
    const Layout_Row rows[] = {
        {&Process_2::BG_Sprite, "BG_Sprite", "Process_1BG.png", {384, 512}, 1, 255, true, 0},
        {&Process_2::Bowl_Sprite, "Bowl_Sprite", "PA_Bowl.png", {390, 417}, 1, 255, true, 0},
        {&Process_2::Flour_Layer, "Flour_Layer", "PA_Bowl_Flour_Ani_4.png", {376, 423}, 1, 255, true, 0},
        {&Process_2::Sugar_Layer, "Sugar_Layer", "PA_Sugar_Bowl.png", {330, 506}, 0, 0, true, 0},
        {&Process_2::Vanilla_Layer, "Vanilla_Layer", "PA_Vanilla_Bowl.png", {356, 339}, 0, 0, true, 0},
        {&Process_2::Egg_Layer, "Egg_Layer", "PA_Bowl_Egg.png", {386, 429}, 0, 255, true, 0},
        {&Process_2::Milk_Layer, "Milk_Layer", "PA_Bowl_milk.png", {376, 423}, 0, 0, true, 0},
        {&Process_2::Batter_Sprite, "Batter_Sprite", "PA_Bowe_mixe_Blender_1.png", {376, 423}, 1, 0, true, 0},
        {&Process_2::Mix_Star_Sprite, "Mix_Star_Sprite", "PA_mix_Star_1.png", {376, 423}, 1, 0, true, 0},
        {&Process_2::Butter_Plate, "Butter_Plate", "PA_Butter_Plate_1.png", {391, 827}, 1, 254, true, 0},
        {&Process_2::Vanilla_Bottle, "Vanilla_Bottle", "PA_Vanilla_Extract_1.png", {134, 759}, 1, 254, true, 0},
        {&Process_2::Sugar_Pack, "Sugar_Pack", "PA_Sugar.png", {668, 743}, 1, 255, true, 0},
        {&Process_2::Butter_Piece, "Butter_Piece", "PA_Bowl_Butter.png", {668, 743}, 1, 0, true, 0},
        {&Process_2::Egg_Crack, "Egg_Crack", "PA_Egg_Animation_1.png", {668, 743}, 1, 0, true, 0},
        {&Process_2::Milk_Pour, "Milk_Pour", "PA_Milk_Animation_1.png", {408, 520}, 1, 255, false, 20},
        {&Process_2::Milk_Bottle, "Milk_Bottle", "PA_MIlk_Bottle.png", {1300, 791}, 1, 255, true, 0},
        {&Process_2::Blender_Sprite, "Blender_Sprite", "PA_Blender.png", {1300, 832}, 1, 254, true, 0},
        {&Process_2::Sprinkle_Bowl, "Sprinkle_Bowl", "PA_Sprinkle_Bowl.png", {1300, 827}, 1, 254, true, 0},
        {&Process_2::Spoon_Sprite, "Spoon_Sprite", "PA_Spoon.png", {1300, 772}, 0.8f, 254, true, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fw::Sprite* n = s->*r.member;
        // Asserted, not expected, because the lines below use the pointer.
        ASSERT_NE(n, nullptr);
        // Looking the name up must give the very node the member holds, which ties the member to
        // the tree and not just to an equal picture.
        EXPECT_EQ(s->getChildByName(r.name), n);
        EXPECT_EQ(n->getFile(), r.file);
        EXPECT_EQ(n->getPosition(), r.pos);
        EXPECT_EQ(n->getScaleX(), r.scale);
        EXPECT_EQ(n->getScaleY(), r.scale);
        EXPECT_EQ(n->getOpacity(), r.opacity);
        EXPECT_EQ(n->isVisible(), r.visible);
        EXPECT_EQ(n->getLocalZOrder(), r.z);
    }
    // A negative x scale mirrors the button's picture.
    EXPECT_EQ(s->Back_Button->getScaleX(), -1.0f);
    EXPECT_EQ(s->Back_Button->getPosition(), kBack);
    EXPECT_EQ(s->Back_Button->getLocalZOrder(), 10);
    // The hand is reached through a global but hangs under the stage, and its order 100 keeps it
    // above a carried tool at 10 and the milk stream at 20.
    EXPECT_EQ(hnd_CMP2->getParent(), s);
    EXPECT_EQ(hnd_CMP2->getLocalZOrder(), 100);

    // Where the six pieces lie in the bowl. The loop below runs to 10 because the arrays have more
    // slots than pieces, and the unused slots must stay at zero and null.
    const fw::Vec2 butter[6] = {{422, 526}, {398, 459}, {450, 390}, {509, 452}, {500, 518}, {436, 473}};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        if (i < 6) {
            EXPECT_EQ(s->Butter_Pos[i], butter[i]);
            ASSERT_NE(s->Butter_Layer[i], nullptr);
            EXPECT_EQ(s->getChildByName("Butter_Layer[" + std::to_string(i) + "]"), s->Butter_Layer[i]);
            EXPECT_EQ(s->Butter_Layer[i]->getPosition(), butter[i]);
            EXPECT_EQ(s->Butter_Layer[i]->getOpacity(), 0);
        } else {
            EXPECT_EQ(s->Butter_Pos[i], fw::Vec2());
            EXPECT_EQ(s->Butter_Layer[i], nullptr);
        }
        // Eggs use slots 0 to 2 of the positions, so 3 to 9 must be untouched.
        if (i >= 3) {
            EXPECT_EQ(s->Egg_Pos[i], fw::Vec2());
        }
    }
    // The eggs wait 1000 plain units left of home, each with its shadow behind it.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Slots 3 and 4 hold no egg. The loop must skip on here, since the checks below follow the
        // sprite pointers.
        if (i >= 3) {
            EXPECT_EQ(s->Egg_Sprite[i], nullptr);
            EXPECT_EQ(s->Egg_Shadow[i], nullptr);
            continue;
        }
        EXPECT_EQ(s->Egg_Pos[i], kEgg[i]);
        EXPECT_EQ(s->getChildByName("Egg_Sprite[" + std::to_string(i) + "]"), s->Egg_Sprite[i]);
        EXPECT_EQ(s->Egg_Sprite[i]->getPosition(), kEgg[i] - fw::Vec2(1000, 0));
        EXPECT_TRUE(s->Egg_Sprite[i]->isVisible());
        // As a child of the egg the shadow travels with it, so its position is counted from the
        // egg and not from the stage.
        EXPECT_EQ(s->Egg_Shadow[i]->getParent(), s->Egg_Sprite[i]);
        EXPECT_EQ(s->Egg_Shadow[i]->getFile(), "PA_Egg_Shadow.png");
        EXPECT_EQ(s->Egg_Shadow[i]->getPosition(), fw::Vec2(38, 20));
        EXPECT_EQ(s->Egg_Shadow[i]->getLocalZOrder(), -1);
    }
    // The blade and the bowl's shadow are children as well: they follow their tool when it is
    // carried or slides, and order -1 draws them behind it.
    EXPECT_EQ(s->Blender_Blade->getParent(), s->Blender_Sprite);
    EXPECT_EQ(s->Blender_Blade->getPosition(), fw::Vec2(60, 150));
    EXPECT_EQ(s->Blender_Blade->getLocalZOrder(), -1);
    EXPECT_EQ(s->Sprinkle_Shadow->getParent(), s->Sprinkle_Bowl);
    EXPECT_EQ(s->Sprinkle_Shadow->getPosition(), fw::Vec2(90, 20));
    EXPECT_EQ(s->Sprinkle_Shadow->getLocalZOrder(), -1);
    EXPECT_EQ(s->Vanilla_Drops->getFile(), "fallvanilla.plist");
    EXPECT_EQ(s->Vanilla_Drops->getPosition(), fw::Vec2(334, 537));
    // The drops exist from the build on but stay off until the vanilla is tipped.
    EXPECT_FALSE(s->Vanilla_Drops->isActive());
    EXPECT_EQ(s->Butter_Count, 0);
    EXPECT_EQ(s->Egg_Count, 0);
    EXPECT_EQ(s->Egg_Index, 0);

    // The milk stream's two frames run from the start; the hand slides from the sugar to the bowl.
    At(0.1 + kFrame);
    EXPECT_EQ(s->Milk_Pour->getFile(), "PA_Milk_Animation_2.png");
    // The hand is already moving at this moment, hence the tolerance of 12 units around the sugar.
    Expect_Near(hnd_CMP2->Hand_Sprite->getPosition(), kSugar, 12);
    EXPECT_EQ(hnd_CMP2->Hand_Sprite->getOpacity(), 255);
    At(1.3);
    Expect_Near(hnd_CMP2->Hand_Sprite->getPosition(), kBowl);
}

TEST_F(Batter, ACompletePlayHandsOverToTheMoldFillingStage) {
    // In this test t is the moment a tool is dropped, and all times of a step count from it. A
    // mark is taken before each step so that sounds of earlier steps are not found again.
    Process_2* s = Begin();
    Hand_Indication* hnd = hnd_CMP2;

    // Sugar [3.7 s]: the vanilla is released at its end.
    size_t mark = Sound_Mark();
    Down(kSugar);
    // Lifting a tool raises it to order 10, above the other pictures on the stage, and hides the
    // hand.
    EXPECT_EQ(s->Sugar_Pack->getLocalZOrder(), 10);
    EXPECT_FALSE(Hand_Shown(hnd));
    engine_->advance(kFrame);
    Move(kBowl);
    engine_->advance(kFrame);
    Up(kBowl);
    double t = Now();
    // Going back to 254 on the drop locks the pack, so the same step cannot be started twice.
    EXPECT_EQ(s->Sugar_Pack->getOpacity(), 254);
    // The first second after the drop is the way to the bowl and the tilt, 0.5 s each. The sugar
    // then grows from t + 1 to t + 3.
    Expect_Grows(s->Sugar_Layer, t + 1, 2);
    // A sound can start only on a frame, so its time may be off by a frame. The margin of one and
    // a half frames allows that and no more.
    EXPECT_NEAR(Sound_Time("add_powder.mp3", mark), t + 1.0, 1.5 * kFrame);
    // Two frames before and one frame after bracket the release, so it can come neither early nor
    // late. The same pair is used for the other timings below.
    At(t + 3.7 - 2 * kFrame);
    EXPECT_EQ(s->Vanilla_Bottle->getOpacity(), 254);
    At(t + 3.7 + kFrame);
    EXPECT_EQ(s->Vanilla_Bottle->getOpacity(), 255);
    // The pack does not return to its first place at (668, 743) but to this one, and the later
    // leaving and the locked-tool test count from here.
    EXPECT_EQ(s->Sugar_Pack->getPosition(), fw::Vec2(671, 769));
    At(t + 3.8 + kFrame);
    Expect_Near(hnd->Hand_Sprite->getPosition(), kVanilla, 12);

    // Vanilla [3.7 s]: the pouring picture and the drops while it is tipped.
    mark = Sound_Mark();
    Drag(kVanilla, kBowl);
    t = Now();
    At(t + 0.5 + kFrame);
    EXPECT_EQ(s->Vanilla_Bottle->getFile(), "PA_Vanilla_Extract_2.png");
    // The vanilla grows for 1 s only, while the drops run until about t + 3, so they outlast the
    // layer's growth.
    Expect_Grows(s->Vanilla_Layer, t + 1, 1, [&] { EXPECT_TRUE(s->Vanilla_Drops->isActive()); });
    EXPECT_NEAR(Sound_Time("drop_oil.mp3", mark), t + 1.0, 1.5 * kFrame);
    At(t + 3.0 + kFrame);
    EXPECT_FALSE(s->Vanilla_Drops->isActive());
    At(t + 3.7 + kFrame);
    EXPECT_EQ(s->Vanilla_Bottle->getFile(), "PA_Vanilla_Extract_1.png");
    EXPECT_EQ(s->Vanilla_Bottle->getPosition(), kVanilla);
    // The end of the vanilla step unlocks the plate.
    EXPECT_EQ(s->Butter_Plate->getOpacity(), 255);

    // Six butter pieces of 0.5 s each.
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        mark = Sound_Mark();
        Down(kPlate);
        // The piece waited invisible at another place. The touch puts it under the finger and
        // shows it, while the plate itself stays where it is.
        EXPECT_EQ(s->Butter_Piece->getPosition(), kPlate);
        EXPECT_EQ(s->Butter_Piece->getOpacity(), 255);
        EXPECT_EQ(s->Butter_Piece->getLocalZOrder(), 10);
        engine_->advance(kFrame);
        Move(kBowl);
        EXPECT_EQ(s->Butter_Piece->getPosition(), kBowl);
        engine_->advance(kFrame);
        Up(kBowl);
        t = Now();
        // The plate is locked while the piece flies, so a second piece cannot be taken before the
        // first has landed.
        EXPECT_EQ(s->Butter_Plate->getOpacity(), 254);
        At(t + 0.5 - 2 * kFrame);
        EXPECT_EQ(s->Butter_Layer[n]->getOpacity(), 0);
        At(t + 0.5 + kFrame);
        // The whole list is compared: the tap on taking and the landing, with no other sound in
        // between.
        EXPECT_EQ(Sounds_From(mark), (std::vector<std::string>{"tap button.mp3", "add batter.mp3"}));
        EXPECT_EQ(s->Butter_Layer[n]->getOpacity(), 255);
        EXPECT_EQ(s->Butter_Piece->getOpacity(), 0);
        EXPECT_EQ(s->Butter_Count, n + 1);
        EXPECT_EQ(s->Butter_Plate->getOpacity(), 255);
        // Leaves a short gap after the landing before the next piece is taken. After the sixth
        // piece the clock therefore stands 0.1 s past the start of the tool change.
        At(t + 0.6);
    }
    // `Next_Tool` came with the sixth piece: input off for 3 s, the eggs home after 4 s.
    const double next = t + 0.5;
    EXPECT_FALSE(Touch_On());
    At(next + 2 + kFrame);
    // The used tools leave by 1000 units: the pack to the right from 671 to 1671, the vanilla to
    // the left and the plate to the right.
    EXPECT_EQ(s->Sugar_Pack->getPosition(), fw::Vec2(1671, 769));
    EXPECT_EQ(s->Vanilla_Bottle->getPosition(), kVanilla - fw::Vec2(1000, 0));
    EXPECT_EQ(s->Butter_Plate->getPosition(), kPlate + fw::Vec2(1000, 0));
    At(next + 3 - 2 * kFrame);
    EXPECT_FALSE(Touch_On());
    EXPECT_FALSE(Hand_Shown(hnd));
    At(next + 3 + kFrame);
    EXPECT_TRUE(Touch_On());
    // Input and the hand come back together, a second before the eggs have arrived.
    Expect_Near(hnd->Hand_Sprite->getPosition(), {355, 828}, 12);
    At(next + 4 + kFrame);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s->Egg_Sprite[i]->getPosition(), kEgg[i]);

    // Three eggs: each cracks for 2 s; the milk bottle comes 2 s after the third one cracks.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        mark = Sound_Mark();
        Drag(kEgg[i], kBowl);
        t = Now();
        // The egg counts from the drop on, not from the crack half a second later.
        EXPECT_EQ(s->Egg_Count, i + 1);
        At(t + 0.5 + kFrame);
        EXPECT_NEAR(Sound_Time("crack egg.mp3", mark), t + 0.5, 1.5 * kFrame);
        At(t + 1.0 + kFrame);
        // The fifth picture is reached half a second after the crack sound.
        EXPECT_EQ(s->Egg_Crack->getFile(), "PA_Egg_Animation_5.png");
        At(t + 2.5 + kFrame);
        // The cracked egg has gone off to the right and has no action left. That idle state is
        // what allows the next egg to be taken.
        EXPECT_EQ(s->Egg_Crack->getPosition(), fw::Vec2(1300, 553));
        EXPECT_EQ(s->Egg_Crack->getNumberOfRunningActions(), 0);
    }
    // The third egg cracks at t + 0.5, so 2 s later is t + 2.5, the time just reached.
    EXPECT_EQ(s->Milk_Bottle->getPosition(), kMilk);

    // Milk [4.3 s], then the blender slides in, ready, with no hand.
    mark = Sound_Mark();
    Drag(kMilk, kBowl);
    t = Now();
    EXPECT_EQ(s->Milk_Bottle->getOpacity(), 254);
    // The milk grows from t + 1 to t + 3.4. The stream must still show three frames before that
    // end and be gone one frame after it, which the check below the sound uses.
    Expect_Grows(s->Milk_Layer, t + 1, 2.4, [&] { EXPECT_TRUE(s->Milk_Pour->isVisible()); });
    EXPECT_NEAR(Sound_Time("Pour water.mp3", mark), t + 1.0, 1.5 * kFrame);
    EXPECT_FALSE(s->Milk_Pour->isVisible());
    At(t + 4.3 + kFrame);
    EXPECT_EQ(s->Milk_Bottle->getPosition(), fw::Vec2(1300, 791));
    // The blender is unlocked as its slide begins and arrives 0.5 s later, at t + 4.8.
    EXPECT_EQ(s->Blender_Sprite->getOpacity(), 255);
    At(t + 4.8 + kFrame);
    EXPECT_EQ(s->Blender_Sprite->getPosition(), kBlender);
    At(t + 5.5);
    EXPECT_FALSE(Hand_Shown(hnd));

    // Blender [8 s]: the mixer loops for the four rounds, the batter replaces everything.
    mark = Sound_Mark();
    Drag(kBlender, kBowl);
    t = Now();
    // Unlike the pouring tools, the blender starts its work on the drop itself: the loop, the
    // batter and the hidden layers are all there without any clock step.
    EXPECT_EQ(Loops(), std::vector<std::string>{kMixer});
    EXPECT_EQ(s->Blender_Sprite->getOpacity(), 254);
    EXPECT_EQ(s->Batter_Sprite->getOpacity(), 255);
    for (fw::Sprite* l : {s->Flour_Layer, s->Sugar_Layer, s->Vanilla_Layer, s->Egg_Layer, s->Milk_Layer})
        EXPECT_FALSE(l->isVisible()) << l->getName();
    // The butter pieces are separate from the five layers above and must be hidden as well, or
    // they would lie on top of the batter.
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(s->Butter_Layer[i]->isVisible());
    At(t + 2.0 + kFrame);
    EXPECT_EQ(s->Blender_Blade->getFile(), "PA_Blender_Animation_3.png");
    // The loop must last until t + 6 and stop there, although the blender takes until t + 8 to be
    // gone.
    At(t + 6.0 - 2 * kFrame);
    EXPECT_EQ(Loops(), std::vector<std::string>{kMixer});
    At(t + 6.0 + kFrame);
    EXPECT_TRUE(Loops().empty());
    EXPECT_EQ(s->Batter_Sprite->getFile(), "PA_Bowe_mixe_Blender_4.png");
    At(t + 8.0 + kFrame);
    EXPECT_EQ(s->Blender_Sprite->getPosition(), fw::Vec2(1300, 760));
    // The next tool is unlocked at the moment the blender is away, then slides in for 0.5 s, and
    // the hand follows 0.1 s after that.
    EXPECT_EQ(s->Sprinkle_Bowl->getOpacity(), 255);
    At(t + 8.5 + kFrame);
    EXPECT_EQ(s->Sprinkle_Bowl->getPosition(), kSprinkle);
    At(t + 8.6 + kFrame);
    EXPECT_TRUE(Hand_Shown(hnd));

    // Sprinkles [8.7 s]: twenty stars from 1 s on, the sprinkled batter over the plain one.
    mark = Sound_Mark();
    Down(kSprinkle);
    // The shadow belongs to the bowl standing on the table, so it vanishes when the bowl is
    // lifted.
    EXPECT_FALSE(s->Sprinkle_Shadow->isVisible());
    engine_->advance(kFrame);
    Move(kBowl);
    Up(kBowl);
    t = Now();
    At(t + 1.0 + kFrame);
    EXPECT_NEAR(Sound_Time("7reset.mp3", mark), t + 1.0, 1.5 * kFrame);
    // All twenty appear at once. They do not vanish together: two frames before 2.5 s one is left,
    // and it goes at 2.5 s.
    EXPECT_EQ(Stars(), 20);
    At(t + 1.0 + 2.5 - 2 * kFrame);
    EXPECT_EQ(Stars(), 1);
    At(t + 1.0 + 2.5 + kFrame);
    EXPECT_EQ(Stars(), 0);
    At(t + 1.0 + 3.1 - 2 * kFrame);
    // The plain batter stays opaque until the sprinkled one covers it at t + 4.1, so the bowl
    // never looks empty at the change.
    EXPECT_EQ(s->Batter_Sprite->getOpacity(), 255);
    At(t + 1.0 + 3.1 + kFrame);
    EXPECT_EQ(s->Mix_Star_Sprite->getOpacity(), 255);
    EXPECT_EQ(s->Batter_Sprite->getOpacity(), 0);
    At(t + 8.7 + kFrame);
    // The bowl leaves to the left, while the spoon is unlocked and comes in during the next 0.5 s.
    EXPECT_EQ(s->Sprinkle_Bowl->getPosition(), fw::Vec2(-500, 827));
    EXPECT_EQ(s->Spoon_Sprite->getOpacity(), 255);
    At(t + 9.2 + kFrame);
    EXPECT_EQ(s->Spoon_Sprite->getPosition(), kSpoon);

    // Spoon [10 s]: the stirring loop for the four rounds, then the hand-over.
    Drag(kSpoon, kBowl);
    t = Now();
    EXPECT_EQ(Loops(), std::vector<std::string>{kStir});
    // The spoon changes to its stirring picture on the drop and back when the loop ends.
    EXPECT_EQ(s->Spoon_Sprite->getFile(), "PA_Spoon_Use.png");
    EXPECT_EQ(s->Spoon_Sprite->getOpacity(), 254);
    EXPECT_EQ(s->Mix_Star_Sprite->getOpacity(), 255);
    // Four rounds of 2 s each make 8 s, and the loop must end with them.
    At(t + 8.0 - 2 * kFrame);
    EXPECT_EQ(Loops(), std::vector<std::string>{kStir});
    At(t + 8.0 + kFrame);
    EXPECT_TRUE(Loops().empty());
    EXPECT_EQ(s->Spoon_Sprite->getFile(), "PA_Spoon.png");
    At(t + 10.0 - 2 * kFrame);
    // Two frames before the end the stage must still be the scene, so the hand-over cannot come
    // early.
    EXPECT_EQ(Scene_Name(), "Process_2");
    EXPECT_EQ(s->Mix_Star_Sprite->getFile(), "PA_mix_Star_5.png");
    At(t + 10.0 + kFrame);
    EXPECT_EQ(Scene_Name(), "Bowl_Fill_View");
    // The new scene already gives its name while the fade is still running, so the name alone
    // would not show that a transition is used.
    EXPECT_TRUE(engine_->director().isInTransition());
}

// The plate's picture number is one more than the pieces taken from it, and a piece in the hand
// counts as taken.
TEST_F(Batter, TheButterPlateShowsThePiecesLeft) {
    Process_2* s = Begin();
    Play_To(Butter);
    Down(kPlate);
    EXPECT_EQ(s->Butter_Plate->getFile(), "PA_Butter_Plate_2.png");
    Up(kMiss);
    EXPECT_EQ(s->Butter_Plate->getFile(), "PA_Butter_Plate_2.png");  // the piece is still on its way back
    // A missed piece flies back for 0.2 s, and the plate shows it again only when it has arrived.
    At(Now() + 0.2 + kFrame);
    EXPECT_EQ(s->Butter_Plate->getFile(), "PA_Butter_Plate_1.png");

    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        At(Now() + 0.1);
        Down(kPlate);
        // With n pieces in the bowl and one in the hand the number is n + 2: the first piece gives
        // picture 2, the sixth gives picture 7.
        const std::string carried = "PA_Butter_Plate_" + std::to_string(n + 2) + ".png";
        EXPECT_EQ(s->Butter_Plate->getFile(), carried);
        Move(kBowl);
        Up(kBowl);
        // Locked while the piece flies: a touch on the plate takes nothing.
        At(Now() + 0.3);
        // The mark is taken after the drop, so an empty list shows that the refused touch did not
        // even make the tap sound.
        size_t mark = Sound_Mark();
        Down(kPlate);
        EXPECT_FALSE(s->Is_Dragging);
        Up(kPlate);
        EXPECT_TRUE(Sounds_From(mark).empty());
        // 0.3 s and 0.2 s together are the 0.5 s flight, and the extra frame lets the landing be
        // counted.
        At(Now() + 0.2 + kFrame);
        EXPECT_EQ(s->Butter_Plate->getFile(), carried);
        EXPECT_EQ(s->Butter_Count, n + 1);
    }
    EXPECT_EQ(s->Butter_Plate->getFile(), "PA_Butter_Plate_7.png");
}

// A touch point and the egg it has to pick.
struct Egg_Case {
    fw::Vec2 at;
    int index;
};

TEST_F(Batter, OverlappingEggsGiveTheHigherIndexAndEachGoesBackHome) {
    const Egg_Case cases[] = {
        {{399, 835}, 2},  // eggs 0 and 2 overlap here
        {{366, 900}, 0},
        {{279, 810}, 1},
        {{432, 770}, 2},
    };
    // Each case plays up to the eggs on a stage of its own, because a pick changes which eggs are
    // visible.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        Process_2* s = Begin();
        Play_To(Eggs);
        // Both boxes must hold the point, or the first case would not test which of two eggs wins.
        ASSERT_TRUE(s->Egg_Sprite[0]->getBoundingBox().containsPoint({399, 835}));
        ASSERT_TRUE(s->Egg_Sprite[2]->getBoundingBox().containsPoint({399, 835}));
        Down(c.at);
        ASSERT_TRUE(s->Is_Dragging);
        EXPECT_EQ(s->Egg_Index, c.index);
        EXPECT_EQ(s->Selected_Tool, Process_2::Tool_Egg);
        // The picked egg is hidden in its place and Egg_Crack is carried in its stead, so the
        // other two must stay visible.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s->Egg_Sprite[i]->isVisible(), i != c.index);
        EXPECT_EQ(s->Egg_Crack->getFile(), "PA_Egg_Animation_1.png");
        // The carried egg hangs 20 below the finger: a touch at (399, 835) puts it at (399, 815).
        EXPECT_EQ(s->Egg_Crack->getPosition(), c.at - fw::Vec2(0, 20));
        EXPECT_EQ(s->Egg_Crack->getOpacity(), 255);
        EXPECT_EQ(s->Egg_Crack->getLocalZOrder(), 10);
        Move(kMiss);
        EXPECT_EQ(s->Egg_Crack->getPosition(), kMiss - fw::Vec2(0, 20));
        Up(kMiss);
        At(Now() + 0.2 + kFrame);
        // After a miss Egg_Crack flies to the home of the egg that was picked, and that egg is
        // shown again there.
        EXPECT_EQ(s->Egg_Crack->getPosition(), kEgg[c.index]);
        EXPECT_TRUE(s->Egg_Sprite[c.index]->isVisible());
        // Ends this case's stage by hand so that the next one starts afresh. The framework calls
        // TearDown once more after the body, so it has to bear a second call.
        TearDown();
    }
}

TEST_F(Batter, TheEggLayerGrowsWithEachEggAndTheMilkFollows) {
    Process_2* s = Begin();
    Play_To(Eggs);
    // The layer's scale after one, two and three eggs.
    const float sizes[3] = {0.3f, 0.6f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Drag(kEgg[i], kBowl);
        // The growth starts with the crack, 0.5 s after the drop, and takes 0.4 s.
        const double t = Now(), crack = t + 0.5;
        At(crack + 0.4 + kFrame);
        EXPECT_FLOAT_EQ(s->Egg_Layer->getScaleX(), sizes[i]);
        EXPECT_FLOAT_EQ(s->Egg_Layer->getScaleY(), sizes[i]);
        if (i == 2) {
            EXPECT_EQ(s->Milk_Bottle->getPosition(), fw::Vec2(1300, 791));
            At(crack + 2 - 2 * kFrame);
            // The bottle is sliding by now, so it is enough that it has not arrived. The hand must
            // wait for the arrival too.
            EXPECT_NE(s->Milk_Bottle->getPosition(), kMilk);
            EXPECT_FALSE(Hand_Shown(hnd_CMP2));
            At(crack + 2 + kFrame);
            EXPECT_EQ(s->Milk_Bottle->getPosition(), kMilk);
            Expect_Near(hnd_CMP2->Hand_Sprite->getPosition(), kMilk, 12);
            EXPECT_TRUE(Hand_Shown(hnd_CMP2));
            // There is no egg after the third, so the check on the next one below must not run.
            break;
        }
        // The next egg waits for the cracking one to leave.
        At(t + 2.5 - 2 * kFrame);
        // Two frames before the cracked egg is gone, a touch on the next egg is refused although
        // that egg stands ready.
        Down(kEgg[i + 1]);
        EXPECT_FALSE(s->Is_Dragging);
        Up(kEgg[i + 1]);
        At(t + 2.5 + kFrame);
    }
    EXPECT_EQ(s->Egg_Count, 3);
}

// The eggs' test is on `Egg_Crack`, not on the egg: input is back 3 s after
// `Next_Tool` starts while the eggs arrive after 4 s, so one can be taken on its way.
TEST_F(Batter, AnEggCanBeTakenOnItsLastSecondHome) {
    Process_2* s = Begin();
    Play_To(Butter);
    // The first five waits leave a small gap, while the last one stops one frame after the
    // landing, so that the time read next is the start of `Next_Tool` to within a frame.
    for (int i = 0; i < 6; ++i) Drop_And_Wait(kPlate, i < 5 ? 0.6 : 0.5 + kFrame);
    const double next = Now();
    // 3.5 s lies between the return of input at 3 s and the arrival of the eggs at 4 s.
    At(next + 3.5);
    ASSERT_TRUE(Touch_On());
    const fw::Vec2 on_the_way = s->Egg_Sprite[1]->getPosition();
    ASSERT_GT(s->Egg_Sprite[1]->getNumberOfRunningActions(), 0);
    // Makes sure the egg is still well to the left of home, so that the touch below really meets a
    // moving egg.
    ASSERT_LT(on_the_way.x, kEgg[1].x - 100);
    Down(on_the_way);
    EXPECT_TRUE(s->Is_Dragging);
    EXPECT_EQ(s->Egg_Index, 1);
    EXPECT_FALSE(s->Egg_Sprite[1]->isVisible());
}

// One refused pick: the steps that bring the stage into the state, then the point to touch.
struct Locked_Case {
    const char* what;
    std::function<void(Batter&)> prepare;
    fw::Vec2 at;
};

TEST_F(Batter, LockedBusyOrAwayToolsPickNothing) {
    // The points are where the tool stands at that time, not always its first place: the pack
    // rests at (671, 769) after its step.
    const Locked_Case cases[] = {
        {"vanilla before the sugar", [](Batter&) {}, kVanilla},
        {"plate before the vanilla", [](Batter&) {}, kPlate},
        {"sugar while it pours", [](Batter& f) { f.Drag(kSugar, kBowl); f.At(f.Now() + 1.0); }, {467, 539}},
        {"sugar after its step", [](Batter& f) { f.Play_To(Vanilla); }, {671, 769}},
        {"blender still sliding in",
         [](Batter& f) {
             f.Play_To(Milk);
             f.Drag(kMilk, kBowl);
             // The blender is unlocked at 4.3 s and arrives at 4.8 s. At 4.55 s its opacity would
             // allow a pick, so it is the running slide that must refuse it.
             f.At(f.Now() + 4.55);
         },
         {963, 832}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Process_2* s = Begin();
        c.prepare(*this);
        // Read before the touch, since the earlier steps may have left any tool selected. A
        // refused touch must not change it.
        const int selected = s->Selected_Tool;
        size_t mark = Sound_Mark();
        Down(c.at);
        EXPECT_FALSE(s->Is_Dragging);
        EXPECT_EQ(s->Selected_Tool, selected);
        Up(c.at);
        EXPECT_TRUE(Sounds_From(mark).empty());
        TearDown();
    }
}

// Each pouring tool tips to its angle once it is over the bowl (0.5 s move, 0.5 s
// turn), holds it while it pours, and stands up again.
TEST_F(Batter, ToolsTipToTheirAnglesAndTheMixturesTurnTheirRounds) {
    struct Tip_Case {
        const char* what;
        Step step;
        fw::Vec2 tool;
        fw::Sprite* Process_2::*sprite;
        float angle;
        double upright;  // after the drop, when it stands again
    };
    // Positive angles turn clockwise. The pack stands right of the bowl and tips left with -90,
    // the vanilla stands left of it and tips right with 90.
    const Tip_Case tips[] = {
        {"sugar", Sugar, kSugar, &Process_2::Sugar_Pack, -90, 3.5},
        {"vanilla", Vanilla, kVanilla, &Process_2::Vanilla_Bottle, 90, 3.5},
        {"milk", Milk, kMilk, &Process_2::Milk_Bottle, -90, 3.9},
        {"sprinkles", Sprinkle, kSprinkle, &Process_2::Sprinkle_Bowl, -45, 5.5},
    };
    for (const auto& c : tips) {
        SCOPED_TRACE(c.what);
        Process_2* s = Begin();
        Play_To(c.step);
        Drag(c.tool, kBowl);
        const double t = Now();
        fw::Sprite* tool = s->*c.sprite;
        // The tool moves for the first half second and turns only after it, so one frame before
        // that it is still upright.
        At(t + 0.5 - kFrame);
        EXPECT_EQ(tool->getRotation(), 0.0f) << "upright on the way";
        At(t + 1.0 + kFrame);
        EXPECT_FLOAT_EQ(tool->getRotation(), c.angle);
        // The tool takes 0.5 s or less to stand up again, so half a second before it is upright
        // the full angle must still hold. For sugar that is t + 3.0.
        At(t + c.upright - 0.5);
        EXPECT_FLOAT_EQ(tool->getRotation(), c.angle) << "held while it pours";
        At(t + c.upright + kFrame);
        EXPECT_EQ(tool->getRotation(), 0.0f);
        TearDown();
    }
    // The mixtures turn clockwise a full circle every 2 s: the batter three times, the
    // sprinkled batter four, then stay.
    struct Turn_Case {
        const char* what;
        Step step;
        fw::Vec2 tool;
        fw::Sprite* Process_2::*sprite;
        int turns;
    };
    const Turn_Case turns[] = {
        {"batter", Blender, kBlender, &Process_2::Batter_Sprite, 3},
        {"sprinkled batter", Spoon, kSpoon, &Process_2::Mix_Star_Sprite, 4},
    };
    for (const auto& c : turns) {
        SCOPED_TRACE(c.what);
        Process_2* s = Begin();
        Play_To(c.step);
        // The turning is measured from the angle the mixture has before the drop, so the test does
        // not depend on that angle being zero.
        const float start = (s->*c.sprite)->getRotation();
        Drag(c.tool, kBowl);
        const double t = Now();
        At(t + 0.5);
        // At 360 degrees in 2 s, half a second gives 90.
        EXPECT_NEAR((s->*c.sprite)->getRotation() - start, 90, 1);
        At(t + 2.0 * c.turns - 0.5);
        // The angle adds up over the rounds and is not reset at 360: three rounds end at 1080, and
        // half a second earlier it is 990.
        EXPECT_NEAR((s->*c.sprite)->getRotation() - start, 360 * c.turns - 90, 1);
        // A second after the last round the angle must be exactly the full rounds, so the mixture
        // has stopped and not drifted on.
        At(t + 2.0 * c.turns + 1.0);
        EXPECT_FLOAT_EQ((s->*c.sprite)->getRotation() - start, 360.0f * c.turns);
        TearDown();
    }
}

// The twenty sprinkle stars show the pictures 1 to 6 in turn.
TEST_F(Batter, SprinkleStarsCycleTheirSixPictures) {
    Process_2* s = Begin();
    Play_To(Sprinkle);
    Drag(kSprinkle, kBowl);
    // One frame after the stars appear, before any of them has gone.
    At(Now() + 1.0 + kFrame);
    std::vector<std::string> got, want;
    for (auto& c : s->getChildren())
        if (c->getName() == "Star") got.push_back(c->pictureName());
    // The pictures run 1 to 6 and start over, so the twentieth star, index 19, shows picture 2.
    // Comparing the lists also checks the order of the children.
    for (int i = 0; i < 20; ++i) want.push_back("PA_Star_" + std::to_string(i % 6 + 1) + ".png");
    EXPECT_EQ(got, want);
}

// The handlers do not tell fingers apart: while an egg is carried, a second
// finger takes no other egg, its moves place the carried one and its release drops it.
TEST_F(Batter, AnyFingerMovesAndDropsTheCarriedToolAndNoneTakesASecond) {
    Process_2* s = Begin();
    Play_To(Eggs);
    Down(kEgg[0], 0);
    ASSERT_TRUE(s->Is_Dragging);
    ASSERT_EQ(s->Egg_Index, 0);
    engine_->advance(kFrame);
    // Without the dragging check this touch would switch the index to egg 1 and hide it while egg
    // 0 is in the hand.
    Down(kEgg[1], 1);
    EXPECT_EQ(s->Egg_Index, 0) << "the second finger took nothing";
    EXPECT_TRUE(s->Egg_Sprite[1]->isVisible());
    engine_->advance(kFrame);
    Move({300, 600}, 1);
    EXPECT_EQ(s->Egg_Crack->getPosition(), fw::Vec2(300, 580)) << "20 below the second finger";
    Move(kBowl, 1);
    // The release over the bowl counts as the drop, although this finger did not pick the egg up.
    Up(kBowl, 1);
    EXPECT_EQ(s->Egg_Count, 1);
    EXPECT_FALSE(s->Is_Dragging) << "dropped by the second finger";
    // A drop turns input off for a short time. The wait below lets it come back, so that the late
    // release of the first finger reaches the stage at all.
    EXPECT_FALSE(Touch_On());
    EXPECT_FALSE(s->Egg_Sprite[0]->isVisible());
    EXPECT_TRUE(s->Egg_Sprite[1]->isVisible());
    At(Now() + 0.3);
    Up({500, 300}, 0);  // the first finger lifts far away: nothing more
    EXPECT_FALSE(s->Is_Dragging);
    EXPECT_TRUE(Touch_On());
    EXPECT_EQ(s->Egg_Count, 1);
}

// One way of leaving: the step whose tool runs a loop, where that tool is taken, and whether the
// back key or the button on the screen is used.
struct Leave_Case {
    const char* what;
    Step step;
    fw::Vec2 tool;
    bool key;
};

// Leaving while the mixer or the stirring loop plays: the stage runs on through
// the fade, loop and all, without input; the fade's end stops the loop, and
// nothing of the stage goes on: no further call-back, no hand-over.
TEST_F(Batter, LeavingDuringALoopRunsToTheFadesEndThenStops) {
    const Leave_Case cases[] = {
        {"key while blending", Blender, kBlender, true},
        {"button while blending", Blender, kBlender, false},
        {"key while stirring", Spoon, kSpoon, true},
        {"button while stirring", Spoon, kSpoon, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Process_2* s = Begin();
        Play_To(c.step);
        Drag(c.tool, kBowl);
        // One second in, both loops are running and neither step is near its end.
        At(Now() + 1.0);
        ASSERT_EQ(Loops().size(), 1u);
        // Holds the scene alive past the fade, because the stage is still read after the director
        // has moved on.
        auto keep = engine_->director().getRunningScene()->shared_from_this();
        if (c.key) {
            Back_Key();
        } else {
            Tap(kBack);
            EXPECT_EQ(Loops().size(), 1u);  // still stirring while the button pulses
            // The button pulses for 0.4 s before it changes the scene, while the key does so at
            // once.
            At(Now() + 0.4 + kFrame);
        }
        EXPECT_EQ(Scene_Name(), "Level_Screen");
        ASSERT_TRUE(engine_->director().isInTransition());
        fw::Sprite* tool = c.step == Blender ? s->Blender_Sprite : s->Spoon_Sprite;
        // Read as the fade begins and compared half a second later, to show that the stage's
        // actions are not frozen.
        const fw::Vec2 at_fade = tool->getPosition();
        engine_->advance(0.5);
        EXPECT_EQ(Loops().size(), 1u) << "the loop plays on through the fade";
        EXPECT_NE(tool->getPosition(), at_fade) << "the tool goes on";
        Finish_Fade();
        EXPECT_TRUE(Loops().empty());
        // A picture of the whole tree at the fade's end. It is compared again after 12 s, longer
        // than the 8 s and 10 s steps, so a call-back still pending would have had time to show.
        const std::string released = Tree_State(s);
        At(Now() + 12);
        EXPECT_EQ(Scene_Name(), "Level_Screen");
        EXPECT_TRUE(Loops().empty());
        EXPECT_EQ(Tree_State(s), released);
        if (c.step == Blender) {
            EXPECT_EQ(s->Sprinkle_Bowl->getOpacity(), 254);  // the blender's end never came
        }
        // The scene is let go before the fixture is torn down, so that the test does not hold it
        // beyond that.
        keep.reset();
        TearDown();
    }
}

TEST_F(Batter, TallDisplayFitMovesTheLayerAndDropsStillLand) {
    Process_2* s = Begin({640, 1136});
    ASSERT_TRUE(isIphon5);
    // The layer is moved up and squeezed to 0.78 in height. The background is stretched by 1.285
    // against it, which gives about 1.002, so it keeps its own height on the screen.
    EXPECT_EQ(s->getPosition(), fw::Vec2(0, 113));
    EXPECT_FLOAT_EQ(s->getScaleY(), 0.78f);
    EXPECT_FLOAT_EQ(s->BG_Sprite->getScaleY(), 1.285f);
    // Positions inside the layer do not change with the fit. Only the way from window points to
    // layer points does.
    EXPECT_EQ(s->Sugar_Pack->getPosition(), kSugar);

    // A release at the window point that shows layer y 80 misses: the pack
    // would reach the bowl's box had the layer not been moved and squeezed.
    const fw::Vec2 low = W({390, 80});
    // The layer's own 80 + 95 = 175 stays below 187. The raw window height must exceed it, or the
    // miss would not prove that the touch is converted.
    ASSERT_GT(low.y + 95, 187.0f);
    // Window points go straight to the engine here, so the stage's own conversion is what is
    // tested.
    engine_->events().touchDown(0, W(kSugar));
    engine_->advance(kFrame);
    engine_->events().touchMove(0, low);
    engine_->events().touchUp(0, low);
    // The pack is still unlocked after the miss, so the step has not begun.
    EXPECT_EQ(s->Sugar_Pack->getOpacity(), 255);
    EXPECT_EQ(s->Sugar_Pack->getLocalZOrder(), 1);
    // Gives the pack time to fly back before it is taken again.
    At(Now() + 0.3);
    Drag(kSugar, kBowl);
    EXPECT_EQ(s->Sugar_Pack->getOpacity(), 254);
    At(Now() + 3.8);
    EXPECT_EQ(s->Vanilla_Bottle->getOpacity(), 255);
}

}  // namespace
