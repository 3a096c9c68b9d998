#include "app/Trace.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/Scene.h"
#include "platform/files/FileAssets.h"

namespace app {
namespace {

// A clip's label is a key of the line: whatever it holds, the line stays JSON and names it; the
// numbers keep their seven digits, a whole one without a fraction.
TEST(Trace, ALineIsJsonWhateverAClipLabelHolds) {
    engine::Scene scene;
    platform::files::FileAssets assets(ZELTO_ASSETS_DIR);
    auto face = Orbenix::Face::FaceScreenBuilder::Build(scene.CreateObject("Face"), assets);
    ASSERT_TRUE(face.clipsLoaded) << face.error;
    const std::string label = "a \"quoted\" \\ label\n\t\x01";
    face.procAnim.emots[1].Label = label;
    face.procAnim.clip_weights[1].Value = 0.2758187f;
    face.procAnim.clip_weights[2].Value = 1;

    const std::string line = Trace::Line(face);
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(line, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << line;
    ASSERT_TRUE(json["clips"].contains(label)) << line;
    EXPECT_NE(line.find(":0.2758187,"), std::string::npos) << line;
    EXPECT_NE(line.find("\"" + face.procAnim.emots[2].Label + "\":1,"), std::string::npos) << line;
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"frame", "time", "emotions", "focusLeft", "focusRight", "colours", "clips",
                                              "rotations"}));
}

}  // namespace
}  // namespace app
