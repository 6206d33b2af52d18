// A camera that cannot be opened fails the pipeline at its start, with a
// reason, instead of hanging a take.

#include "tests/linux_media/media_test_support.h"

#include "platform/linux/gst/capture_pipeline.h"
#include "platform/linux/gst/gst_init.h"

#include <gtest/gtest.h>

namespace cw::testing {
namespace {

// The V4l2 source points at a path in an empty temporary folder, which is no camera. Starting on
// the worker must return null with an error that names that path, must never call the end
// callback, and must leave the preview without a picture.
TEST(CapturePipeline, AV4l2CameraThatCannotBeOpenedFailsAtTheStart)
{
    gst::ensure_gstreamer();
    TempFolder folder;
    gst::WorkerThread worker;
    gst::PipelineSettings settings;
    settings.video = gst::VideoSource { gst::VideoSource::Kind::V4l2, folder.file("video0"), {} };
    settings.audio = gst::AudioSource { gst::AudioSource::Kind::Test };
    settings.output_path = folder.file("output.mov");
    settings.preview = std::make_shared<gst::PreviewFeed>();
    bool ended = false;
    std::string error;
    worker.run_and_wait([&] {
        auto pipeline = gst::CapturePipeline::start(settings, worker, [&](gst::TakeEnd, std::string const&) { ended = true; }, error);
        EXPECT_EQ(pipeline, nullptr);
    });
    EXPECT_NE(error.find("video0"), std::string::npos) << error;
    EXPECT_FALSE(ended);
    EXPECT_TRUE(settings.preview->latest().jpeg.empty());
}

}
}
