// Recording platform services, and the road of an address out of the game.
#include "services.h"

#include "engine.h"
#include "grownup.h"

namespace fw {

bool Services::fromLeftScene() { return Engine::exists() && Engine::get().actingForLeftScene(); }

bool Services::record(const std::string& op, const std::string& arg) {
    if (fromLeftScene()) return false;
    double t = Engine::exists() ? Engine::get().time() : 0.0;
    calls_.push_back({t, op, arg});
    keepLast(calls_, recordLimit_);
    return true;
}

std::string Services::refusal(const std::string& url) {
    static const std::string kScheme = "https://";
    if (url.empty()) return "no address";
    if (url.compare(0, kScheme.size(), kScheme) != 0) return "not an https:// address";
    if (url.size() == kScheme.size()) return "no host";
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return "a space or control character in the address";
    return {};
}

// An address as a log line may show it: printable, and not too long.
static std::string shown(const std::string& url) {
    std::string s;
    for (unsigned char c : url.substr(0, 200)) s += (c < ' ' || c == 0x7f) ? '?' : char(c);
    return url.size() > 200 ? s + "..." : s;
}

void Services::openUrl(const std::string& url) {
    if (fromLeftScene()) return;
    record("open_url", url);
    std::string why = refusal(url);
    if (!why.empty()) {
        fw::log("Services: not opening \"%s\": %s", shown(url).c_str(), why.c_str());
        return;
    }
    if (!grownUpCheck_) {
        handOver(url);
        return;
    }
    if (!Engine::exists()) return;
    // One panel at a time: a request while one is shown leaves it as it is.
    Director& d = Engine::get().director();
    if (d.getOverlay()) return;
    d.showOverlay(GrownUpCheck::create([this, url] { handOver(url); }));
}

void Services::handOver(const std::string& url) {
    if (systemOpen(url)) record("url_opened", url);
}

}  // namespace fw
