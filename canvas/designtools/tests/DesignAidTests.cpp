#include "canvas/designtools/DesignAid.h"

#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using CanvasTest::TestWindow;

struct AidScene {
    UI::Canvas canvas;
    CanvasTest::FakeHost aidHost;
    UI::Frame aidFrame{&canvas};
    CanvasTest::FakeHost hostA;
    UI::Frame frameA{&canvas};
    CanvasTest::FakeHost hostB;
    UI::Frame frameB{&canvas};
    UI::DesignAid* aid = nullptr;
    std::vector<std::string> log;

    AidScene()
    {
        CanvasTest::AttachFrame(aidFrame, aidHost);
        CanvasTest::AttachFrame(frameA, hostA);
        CanvasTest::AttachFrame(frameB, hostB);
        aid = new UI::DesignAid(&aidFrame);
        aid->SelectionChangedSignal().Connect(*aid, [this] {
            log.push_back("selection " + std::to_string(aid->GetSelection().size()));
        });
        aid->TargetFrameChangedSignal().Connect(*aid, [this] {
            log.push_back(aid->GetTargetFrame() == &frameA ? "frame A" : "frame B");
        });
    }
};

TEST(DesignAid, SelectionFromAnotherFrameMovesTheLiveFrameFirst)
{
    AidScene scene;
    auto* a = new TestWindow(&scene.frameA, nullptr, "a");
    auto* b1 = new TestWindow(&scene.frameB, nullptr, "b1");
    auto* b2 = new TestWindow(&scene.frameB, b1, "b2");

    scene.aid->SetLiveDesignFrame(&scene.frameA);
    scene.aid->SetSelection({a->GetDesignInterface()});
    scene.aid->SetSelection({b2->GetDesignInterface(), b1->GetDesignInterface()});
    scene.aid->SetLiveDesignFrame(&scene.frameB); // already live: nothing
    scene.aid->SetSelection({});

    EXPECT_EQ(scene.log, (std::vector<std::string>{"frame A", "selection 1", "frame B", "selection 2", "selection 0"}));
    EXPECT_EQ(scene.aid->GetTargetFrame(), &scene.frameB);
}

TEST(DesignAid, ChangingTheLiveFrameEmptiesTheSelection)
{
    AidScene scene;
    auto* a = new TestWindow(&scene.frameA, nullptr, "a");
    scene.aid->SetSelection({a->GetDesignInterface()});
    ASSERT_EQ(scene.aid->GetSelection().size(), 1u);
    scene.aid->SetLiveDesignFrame(nullptr);
    EXPECT_TRUE(scene.aid->GetSelection().empty());
    EXPECT_EQ(scene.aid->GetTargetFrame(), nullptr);
}

} // namespace
