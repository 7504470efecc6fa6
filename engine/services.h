// Platform services the game calls: open a web address, ads and the rating prompt.
// Our desktop and headless builds carry no ad network: calls are recorded (the
// replay dump shows them), not logged: the log holds the game's own lines.
//
// Opening an address: the call is recorded ("open_url"); only an https:// address
// goes on (anything else logs why), and only past the grown-up check (grownup.h)
// unless the build switched it off. When the system takes the address, that is
// recorded too ("url_opened"). The base class opens nothing for real (headless).
//
// A call made by a scene the game has left (Engine::actingForLeftScene()) is dropped:
// neither recorded nor made.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace fw {

struct ServiceCall {
    double t;
    std::string op;
    std::string arg;
};

class Services {
public:
    virtual ~Services() = default;
    void openUrl(const std::string& url);
    virtual void ratingInit() { record("rating_init", ""); }
    virtual void adsInit() { record("ads_init", ""); }
    virtual void adPreload(const std::string& placement) { record("ad_preload", placement); }
    virtual void adShow(const std::string& placement) { record("ad_show", placement); }
    virtual void ratingPrompt(bool force) { record("rating_prompt", force ? "true" : "false"); }

    const std::deque<ServiceCall>& calls() const { return calls_; }
    // The most recent calls kept (0: every one).
    void setRecordLimit(std::size_t n) { recordLimit_ = n; }

    // On unless the build was made with FW_NO_GROWNUP_CHECK.
    void setGrownUpCheck(bool on) { grownUpCheck_ = on; }
    bool grownUpCheck() const { return grownUpCheck_; }
    // Why an address may not leave the game; empty when it may.
    static std::string refusal(const std::string& url);

protected:
    // Records the call; false (nothing recorded) when a scene that was left makes it,
    // and an override that does more then does nothing either.
    bool record(const std::string& op, const std::string& arg);
    static bool fromLeftScene();
    // Hands the address to the system; false (after one log line) when it refused.
    virtual bool systemOpen(const std::string& url) {
        (void)url;
        return true;
    }

private:
    void handOver(const std::string& url);

    std::deque<ServiceCall> calls_;
    std::size_t recordLimit_ = 0;
#ifdef FW_NO_GROWNUP_CHECK
    bool grownUpCheck_ = false;
#else
    bool grownUpCheck_ = true;
#endif
};

}  // namespace fw
