// The JSON dump of the engine's state, as the replay driver writes it.
#include "dump.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine.h"
#include "grownup.h"
#include "node.h"

namespace fw {

using Json = nlohmann::ordered_json;

// Gathers the engine's state into one JSON text: the scene's node tree, sounds and music, the log,
// service calls and an open grown-up check. The node tree is built by recursion, each node holding
// its children's objects. Keys come out in the order they are assigned, because the JSON type is
// the ordered one, so moving an assignment changes the text.
static Json rectJson(const Rect& r) { return Json::array({r.minX(), r.minY(), r.size.width, r.size.height}); }

static Json nodeJson(Node& n) {
    Json j;
    j["name"] = n.getName();
    j["type"] = n.className();
    std::string pic = n.pictureName();
    j["picture"] = pic.empty() ? Json(nullptr) : Json(pic);
    j["x"] = n.getPositionX();
    j["y"] = n.getPositionY();
    j["anchor"] = Json::array({n.getAnchorPoint().x, n.getAnchorPoint().y});
    j["scale_x"] = n.getScaleX();
    j["scale_y"] = n.getScaleY();
    j["rotation"] = n.getRotation();
    j["opacity"] = n.getOpacity();
    j["visible"] = n.isVisible();
    j["z"] = n.getLocalZOrder();
    j["tag"] = n.getTag();
    j["actions"] = n.getNumberOfRunningActions();
    j["box"] = rectJson(n.getBoundingBox());
    // A position is relative to the parent, so the parent converts it; without a parent it is
    // taken as it is.
    Vec2 w = n.getParent() ? n.getParent()->convertToWorldSpace(n.getPosition()) : n.getPosition();
    j["world"] = Json::array({w.x, w.y});
    // Started as an array so that a node without children gives [] and not null.
    Json kids = Json::array();
    for (Node* c : n.sortedChildren()) kids.push_back(nodeJson(*c));
    j["children"] = kids;
    return j;
}

std::string dumpJson(Engine& e) {
    Json j;
    Director& d = e.director();
    j["time"] = e.time();
    Scene* scene = d.getRunningScene();
    j["scene"] = scene ? Json(d.runningSceneName()) : Json(nullptr);
    j["transition"] = d.isInTransition();
    j["touch_enabled"] = e.events().isEnabled();
    j["ended"] = d.hasEnded();
    // During a fade this is already the incoming scene, even while the outgoing one is still
    // drawn. The tree starts at the scene itself, though the name above may be its layer's.
    j["nodes"] = scene ? nodeJson(*scene) : Json(nullptr);
    Json sounds = Json::array();
    for (const SoundRecord& s : e.audio().sounds())
        sounds.push_back({{"t", s.t}, {"name", s.name}, {"loop", s.loop}, {"pitch", s.pitch},
                          {"pan", s.pan}, {"gain", s.gain}});
    j["sounds"] = sounds;
    const MusicState& m = e.audio().music();
    j["music"] = {{"name", m.name.empty() ? Json(nullptr) : Json(m.name)}, {"loop", m.loop}, {"volume", m.volume}};
    j["effect_volume"] = e.audio().getEffectsVolume();
    j["looping"] = e.audio().loopingEffects();
    Json log = Json::array();
    for (const LogLine& l : e.logger().lines()) log.push_back({{"t", l.t}, {"text", l.text}});
    j["log"] = log;
    Json calls = Json::array();
    for (const ServiceCall& c : e.services().calls()) calls.push_back({{"t", c.t}, {"op", c.op}, {"arg", c.arg}});
    j["services"] = calls;
    Json dialog(nullptr);
    // Stays null without an overlay or with one of another kind. The director keeps holding the
    // overlay, so the raw pointer outlives the temporary shared one.
    if (auto* g = dynamic_cast<GrownUpCheck*>(d.getOverlay().get())) {
        Json buttons = Json::array();
        for (const GrownUpCheck::Button& b : g->buttons())
            buttons.push_back({{"label", b.label}, {"box", rectJson(b.box)}});
        // Seconds are rounded to thousandths: 2.34567 becomes 2346 / 1000, that is 2.346.
        dialog = {{"question", g->question()}, {"buttons", buttons}, {"seconds_left", std::round(g->secondsLeft() * 1000.0) / 1000.0},
                  {"ready", g->ready()}, {"solution", g->solution()}};
    }
    j["dialog"] = dialog;
    // Indented by one space a level, with a newline to end the text.
    return j.dump(1) + "\n";
}

}  // namespace fw
