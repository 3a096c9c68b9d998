#include "tools/layer-check/LayerCheck.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// A small source tree: engine at the bottom, ble over it, face over ble, a backend folder inside
// platform that is a layer of its own, and the app over them, each folder declared where it is.
class LayerTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("layer-check-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        Write("CMakeLists.txt",
              "# zelto_layer(ghost ghost DEPS zelto_face)\n"
              "zelto_layer(engine engine)\n"
              "zelto_layer(platform platform DEPS zelto_engine)\n"
              "zelto_layer(ble ble DEPS zelto_engine)\n"
              "zelto_layer(face face DEPS zelto_ble SDL2::SDL2)\n"
              "add_subdirectory(platform/loop)\n");
        Write("platform/loop/CMakeLists.txt", "zelto_layer(platform_loop platform/loop DEPS zelto_platform)\n");
        Write("app/CMakeLists.txt", "zelto_layer(app app\n  DEPS zelto_face zelto_platform_loop)\n");
        Write("engine/Scene.h", "#pragma once\n#include <vector>\n");
        Write("ble/Link.h", "#include \"engine/Scene.h\"\n");
        Write("face/Eyes.h", "#include \"ble/Link.h\"\n");
        Write("platform/Files.cpp", "#include \"engine/Scene.h\"\n");
        Write("platform/loop/Radio.cpp", "#include \"platform/Files.h\"\n");
        Write("app/App.cpp", "#include \"face/Eyes.h\"\n#include \"platform/loop/Radio.h\"\n");
    }
    void TearDown() override { fs::remove_all(root); }

    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before Check reads it. An existing file is replaced.
        std::ofstream(root / rel) << text;
    }

    fs::path root;
};

TEST_F(LayerTree, IncludesThatPointDownOrThroughADependencyPass) {
    // Face declares only ble, and may use engine because ble depends on it.
    Write("face/Eyes.cpp", "#include \"ble/Link.h\"\n#include \"engine/Scene.h\"\n#include <SDL.h>\n");
    EXPECT_TRUE(layercheck::Check(root).empty());
}

TEST_F(LayerTree, EachIncludeAgainstTheOrderIsOneLineNamingFileLineAndLayers) {
    Write("engine/Up.cpp", "// the engine\n#include \"ble/Link.h\"\n#include \"app/App.h\"\n");
    Write("ble/Side.cpp", "  #  include \"platform/Files.h\"\n");
    Write("platform/Inner.cpp", "#include \"platform/loop/Radio.h\"\n");
    const auto problems = layercheck::Check(root);
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0], "ble/Side.cpp:1: includes \"platform/Files.h\" (layer platform); ble may use engine");
    EXPECT_EQ(problems[1], "engine/Up.cpp:2: includes \"ble/Link.h\" (layer ble); engine may use no other layer");
    EXPECT_EQ(problems[2], "engine/Up.cpp:3: includes \"app/App.h\" (layer app); engine may use no other layer");
    EXPECT_EQ(problems[3],
              "platform/Inner.cpp:1: includes \"platform/loop/Radio.h\" (layer platform_loop); platform may use engine");
}

// A dependency is declared where a layer's files use it: one they include nothing of, or one that
// names no layer, is named with the line that declares it; so is a file that no layer holds.
TEST_F(LayerTree, UnusedOrUnknownDependenciesAndFilesOfNoLayerAreNamed) {
    Write("face/Eyes.h", "#include \"engine/Scene.h\"\n");
    Write("app/CMakeLists.txt", "# the app\nzelto_layer(app app DEPS zelto_face zelto_platform_loop zelto_gone)\n");
    Write("tools/Gen.cpp", "#include \"engine/Scene.h\"\n");
    const std::vector<std::string> expected = {
        "tools/Gen.cpp: belongs to no layer (declare its folder with zelto_layer)",
        "CMakeLists.txt:5: face depends on ble but includes nothing of it",
        "app/CMakeLists.txt:2: app depends on gone, which is no layer",
    };
    EXPECT_EQ(layercheck::Check(root), expected);
}

TEST_F(LayerTree, ATreeWithoutDeclaredLayersIsAnError) {
    Write("CMakeLists.txt", "add_subdirectory(app)\n");
    fs::remove(root / "app/CMakeLists.txt");
    fs::remove(root / "platform/loop/CMakeLists.txt");
    EXPECT_EQ(layercheck::Check(root), std::vector<std::string>{"CMakeLists.txt: declares no layers"});
}

}  // namespace
