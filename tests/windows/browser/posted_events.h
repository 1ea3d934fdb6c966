// The events the browser process's senders post, caught at the process transport, and a
// certificate decision that records how it was completed: what the window's and the page's
// event tests share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "host/common/local_transports.h"
#include "host/common/peer_messaging.h"

namespace duvo3 {

class RecordingDecision : public CertificateDecision {
 public:
  void Allow(const std::string& url) override { calls.push_back("allow " + url); }
  void Refuse() override { calls.push_back("refuse"); }
  std::vector<std::string> calls;
};

class PostedEvents {
 public:
  // Catches every post of the process from now on.
  void Catch() {
    SetPeerTransport(std::make_shared<DirectTransport>(
        [this](const PeerDelivery& delivery) { posted.push_back(delivery); }));
  }

  // The events posted since the last call, by name without "Callback_".
  std::vector<std::string> TakeEvents() {
    std::vector<std::string> events;
    for (const PeerDelivery& delivery : posted) {
      events.push_back(delivery.message.name.substr(std::string("Callback_").size()));
    }
    posted.clear();
    return events;
  }

  // The one message posted since the last call, checked for its target (the listener's
  // browser and frame in the render process) and its leading items (`address`: the kind's
  // word, false and the object's names); its items after those.
  Json::Value TakeItems(const Json::Value& address, int browserId, std::uint64_t frameId) {
    EXPECT_EQ(posted.size(), 1u);
    if (posted.empty()) return Json::Value();
    const PeerDelivery delivery = posted.front();
    posted.clear();
    EXPECT_EQ(delivery.target, PeerProcess::kRenderer);
    EXPECT_EQ(delivery.browserId, browserId);
    EXPECT_EQ(delivery.frameId, frameId);
    Json::Value leading(Json::arrayValue);
    Json::Value items(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < delivery.message.arguments.size(); ++i) {
      (i < address.size() ? leading : items).append(delivery.message.arguments[i]);
    }
    EXPECT_EQ(leading, address);
    return items;
  }

  std::vector<PeerDelivery> posted;
};

}  // namespace duvo3
