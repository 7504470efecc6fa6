/*
 * Holds the parts of the scene pattern that do not depend on the scene's class: sound effects,
 * picture lists and the calls that change or mark the running scene.
 */
#include "game/scenes/Scene_Base.h"

#include <iterator>

#include "engine/audio.h"
#include "engine/log.h"

namespace frostwick {

void Play_Effect(const char* file) {
    fw::audio().playEffect(file ? file : "", false, 1.0f, 0.0f, 1.0f);
}

static const char* const kPraise[7] = {"NiceOne.mp3",   "Well_Done.mp3", "YouRock.mp3", "correct.mp3",
                                       "Excellent.mp3", "Fantastic.mp3", "Great.mp3"};

void Play_Appreciation() {
    fw::log("Appriciation....");
    // The draw is 1 to 7 and the table runs from 0 to 6, so 7 plays "Great.mp3".
    int r = fw::randomInt(1, 7);
    Play_Effect(kPraise[r - 1]);
}

Pictures Praise_Sounds() { return Pictures(std::begin(kPraise), std::end(kPraise)); }

Pictures Join(std::initializer_list<Pictures> lists) {
    Pictures out;
    for (const Pictures& l : lists) out.insert(out.end(), l.begin(), l.end());
    return out;
}

// Both ends are included; a `first` above `last` gives an empty list.
Pictures Numbered(const char* pattern, int first, int last) {
    Pictures out;
    for (int i = first; i <= last; ++i) out.push_back(fw::format(pattern, i));
    return out;
}

Pictures Stage_Pictures() { return Join({Hand_Indication::Pictures(), {"Btn_Next.png"}}); }

void Fade_To(std::shared_ptr<fw::Scene> next) { fw::director().replaceSceneFade(std::move(next), 1.0f); }

// Does nothing while the layer has no parent or its parent is not an engine scene.
void Mark_Left(fw::Node* layer) {
    if (auto* scene = dynamic_cast<fw::Scene*>(layer->getParent())) scene->markLeft();
}

}  // namespace frostwick
