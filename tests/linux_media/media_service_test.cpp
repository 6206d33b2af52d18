// Reading takes back: duration, the picture at a time, files that are not
// movies. The movies are made here without a camera (media_test_support.h).

#include "tests/linux_media/media_test_support.h"

#include "platform/linux/gst/media_service.h"

#include <gtest/gtest.h>

#include <fstream>

namespace cw::testing {
namespace {

// Each test gets a fresh temporary folder and a fresh media service, so no files or frame
// resources carry over between tests.
class MediaServiceTest : public ::testing::Test {
protected:
    TempFolder folder;
    gst::GstMediaService media;
};

TEST_F(MediaServiceTest, TheDurationIsThePicturesAndZeroForSoundOnlyAndInvalidForNonMovies)
{
    // At 20 pictures per second, 60 frames make a 3-second movie. The sound-only movie has 40
    // frames' worth of tone and no pictures.
    ASSERT_TRUE(make_movie(folder.file("three.mov"), 60));
    ASSERT_TRUE(make_movie(folder.file("sound.mov"), 40, false, true));
    std::ofstream(folder.file("notes.txt")) << "not a movie";
    struct Case {
        char const* file;
        bool valid;
        double seconds;
    };
    // A sound-only movie is valid with a duration of zero, while a text file and a missing file
    // both give an invalid duration.
    for (auto const& test : { Case { "three.mov", true, 3.0 }, Case { "sound.mov", true, 0.0 }, Case { "notes.txt", false, 0 }, Case { "missing.mov", false, 0 } }) {
        SCOPED_TRACE(test.file);
        auto duration = media.asset_with_url(folder.file(test.file))->duration();
        EXPECT_EQ(duration.valid(), test.valid);
        if (test.valid) {
            EXPECT_NEAR(duration.seconds(), test.seconds, 0.02);
        }
    }
}

TEST_F(MediaServiceTest, TheFrameAtTwoSecondsIsAJpegNamedByItsFrameAndKeptForTheViewer)
{
    ASSERT_TRUE(make_movie(folder.file("take.mov"), 60));
    auto generator = media.image_generator_with_asset(media.asset_with_url(folder.file("take.mov")));
    MediaTime actual;
    std::string error;
    auto image = generator->copy_image_at_time(MediaTime::make(2, 1), &actual, error);

    ASSERT_TRUE(image) << error;
    // MediaTime::make(2, 1) is two seconds. At 20 frames per second the picture there is frame 2 ×
    // 20 = 40, and that number names the resource.
    EXPECT_EQ(image->resource, "frame:take.mov#40");
    EXPECT_EQ(image->size, (Size { 640, 480 }));
    EXPECT_NEAR(actual.seconds(), 2.0, 1e-6);
    // The resource is looked up in the same service. Its bytes must start with FF D8, the JPEG
    // start-of-image marker.
    auto jpeg = media.frame_jpeg(image->resource);
    ASSERT_TRUE(jpeg);
    ASSERT_GE(jpeg->size(), 4u);
    EXPECT_EQ(jpeg->substr(0, 2), "\xFF\xD8");
    // A resource name for a file this service never decoded yields nothing.
    EXPECT_FALSE(media.frame_jpeg("frame:other.mov#40"));
}

TEST_F(MediaServiceTest, ATwoSecondTakeShowsItsLastFrameAtTwoSeconds)
{
    ASSERT_TRUE(make_movie(folder.file("two.mov"), 40));
    auto generator = media.image_generator_with_asset(media.asset_with_url(folder.file("two.mov")));
    MediaTime actual;
    std::string error;
    auto image = generator->copy_image_at_time(MediaTime::make(2, 1), &actual, error);
    ASSERT_TRUE(image) << error;
    // The 40 frames run from 0 to 39, and the last one starts at 1.95 s. Asking for the end time
    // therefore gives the last frame, not an error.
    EXPECT_EQ(image->resource, "frame:two.mov#39");
}

TEST_F(MediaServiceTest, FramesThatDoNotExistAreErrors)
{
    ASSERT_TRUE(make_movie(folder.file("one.mov"), 20));
    std::ofstream(folder.file("notes.txt")) << "not a movie";
    struct Case {
        char const* file;
        MediaTime time;
        char const* error;
    };
    // one.mov has 20 frames, one second, so 2 s is past its end. An invalid time fails the same
    // way. A file that is not a movie fails earlier, when it is opened.
    for (auto const& test : { Case { "notes.txt", MediaTime::make(2, 1), "Cannot Open: the file is not a movie" },
             Case { "one.mov", MediaTime::make(2, 1), "Cannot Decode: no frame at that time" },
             Case { "one.mov", MediaTime::invalid(), "Cannot Decode: no frame at that time" } }) {
        SCOPED_TRACE(test.file);
        auto generator = media.image_generator_with_asset(media.asset_with_url(folder.file(test.file)));
        std::string error;
        // A null pointer for the actual time is accepted when the caller does not need it.
        EXPECT_FALSE(generator->copy_image_at_time(test.time, nullptr, error));
        EXPECT_EQ(error, test.error);
    }
}

}
}
