// Shared test set-up: an engine on a scratch asset folder with a few pictures.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/node.h"
#include "png_files.h"

namespace fwtest {

// Writes a w x h PNG of one colour.
inline void writePng(const std::string& path, int w, int h, Uint32 rgba = 0xff0000ff) {
    // The pixel format puts red in the top byte and alpha in the lowest, so a colour is passed to
    // SDL_FillRect as the raw pixel with no mapping: the default 0xff0000ff is red 255, green 0,
    // blue 0, alpha 255.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
    SDL_FillRect(s, nullptr, rgba);
    savePng(s, path);
    SDL_FreeSurface(s);
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keeps test programs that run at the same time out of each
        // other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("fwtest-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        writePng((dir_ / "a.png").string(), 100, 50);
        writePng((dir_ / "b.png").string(), 20, 40);
        // Plain text under an mp3 name: the file exists and can be opened, but holds no sound to
        // decode.
        std::FILE* f = std::fopen((dir_ / "tap.mp3").string().c_str(), "wb");
        std::fputs("not really an mp3", f);
        std::fclose(f);
        fw::EngineConfig cfg;
        cfg.assetDir = dir_.string();
        engine_ = std::make_unique<fw::Engine>(cfg);
        engine_->director().setOpenGLView(std::make_unique<fw::View>("test", fw::Size(768, 1024)));
        scene_ = fw::Scene::create();
        engine_->director().runWithScene(scene_);
    }
    void TearDown() override {
        // The fixture's own reference goes first, so that it can't keep the scene alive after the
        // engine is gone.
        scene_.reset();
        engine_.reset();
        // With an error_code, remove_all reports failure instead of throwing, so a leftover folder
        // doesn't fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    fw::Engine& engine() { return *engine_; }
    // Counts lines, not occurrences: a line that holds the needle twice adds one.
    int countLog(const std::string& needle) const {
        int n = 0;
        for (auto& l : engine_->logger().lines())
            if (l.text.find(needle) != std::string::npos) ++n;
        return n;
    }

    std::filesystem::path dir_;
    std::unique_ptr<fw::Engine> engine_;
    std::shared_ptr<fw::Scene> scene_;
};

}  // namespace fwtest
