// Any bytes as a particle plist: the effect is made, runs a second of frames on the
// virtual clock and is drawn, with no crash, sanitizer report or runaway memory.
#include <cstdint>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/render.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fwfuzz::writeInput("in.plist", data, size);
    fw::EngineConfig cfg;
    cfg.assetDir = fwfuzz::scratchDir();
    cfg.decode.threads = 0;
    fw::Engine engine(cfg);
    engine.director().setOpenGLView(std::make_unique<fw::View>("fuzz", fw::Size(768, 1024)));
    auto scene = fw::Scene::create();
    engine.director().runWithScene(scene);
    auto ps = fw::ParticleSystem::create("in.plist");
    ps->setPosition(384, 512);
    scene->addChild(ps);
    fw::DrawList list;
    for (int i = 0; i < 60; ++i) {
        engine.step(fw::Engine::kFrame);
        if (i % 20 == 19) {
            list.clear();
            engine.director().buildDrawList(list);
        }
    }
    fwfuzz::require(ps->getParticleCount() <= ps->getConfig().maxParticles || ps->isEmpty(),
                    "more particles than the effect allows");
    engine.director().shutdown();
    return 0;
}
