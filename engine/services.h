// Platform services the game calls: open a web address, ads and the rating prompt.
// Our desktop and headless builds carry no ad network: calls are recorded (the
// replay dump shows them), not logged: the log holds the game's own lines.
#pragma once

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
    virtual void openUrl(const std::string& url) { record("open_url", url); }
    virtual void ratingInit() { record("rating_init", ""); }
    virtual void adsInit() { record("ads_init", ""); }
    virtual void adPreload(const std::string& placement) { record("ad_preload", placement); }
    virtual void adShow(const std::string& placement) { record("ad_show", placement); }
    virtual void ratingPrompt(bool force) { record("rating_prompt", force ? "true" : "false"); }

    const std::vector<ServiceCall>& calls() const { return calls_; }

protected:
    void record(const std::string& op, const std::string& arg);

private:
    std::vector<ServiceCall> calls_;
};

}  // namespace fw
