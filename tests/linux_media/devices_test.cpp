// Which camera faces the presenter.

#include "platform/linux/gst/devices.h"

#include <gtest/gtest.h>

namespace cw::testing {
namespace {

using gst::V4l2Device;
constexpr auto Front = CaptureDevicePosition::Front;
constexpr auto Back = CaptureDevicePosition::Back;

TEST(CameraPositions, ComeFromConfigurationElseTheNameAndSomeCameraAlwaysFacesThePresenter)
{
    // The three devices share one bus prefix but differ in node, name and bus port, so each
    // configuration key in the cases below matches exactly one of them.
    V4l2Device laptop { "/dev/video0", "Integrated Camera: Integrated C", "usb-0000:00:14.0-8" };
    V4l2Device usb { "/dev/video2", "USB 2.0 Camera", "usb-0000:00:14.0-2" };
    V4l2Device other { "/dev/video4", "HD Pro Webcam", "usb-0000:00:14.0-3" };
    struct Case {
        char const* name;
        std::vector<V4l2Device> devices;
        std::map<std::string, CaptureDevicePosition> configured;
        std::vector<CaptureDevicePosition> expected;
    };
    // Configuration keys may be a node path, a bus or a name. In "configured by bus" only the HD
    // Pro Webcam is named Front, so the unconfigured USB 2.0 Camera becomes Back. In "configured
    // by name" the USB camera is named Back, so the other one becomes Front. A configured Back is
    // kept even when it leaves no camera in front.
    Case const cases[] = {
        { "a laptop's own camera faces the presenter", { laptop, usb }, {}, { Front, Back } },
        { "a lone external camera films the presenter", { usb }, {}, { Front } },
        { "of two external cameras, the first", { usb, other }, {}, { Front, Back } },
        { "configured by node", { laptop, usb }, { { "/dev/video0", Back }, { "/dev/video2", Front } }, { Back, Front } },
        { "configured by bus", { usb, other }, { { "usb-0000:00:14.0-3", Front } }, { Back, Front } },
        { "configured by name", { usb, other }, { { "USB 2.0 Camera", Back } }, { Back, Front } },
        { "configuration may leave none in front", { usb }, { { "/dev/video2", Back } }, { Back } },
        { "no cameras", {}, {}, {} },
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        // The cameras must keep the input order: camera i is built from device i, whose node
        // becomes that camera's source device.
        auto cameras = gst::cameras_for(test.devices, test.configured);
        ASSERT_EQ(cameras.size(), test.expected.size());
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            EXPECT_EQ(cameras[i].device->position, test.expected[i]);
            EXPECT_EQ(cameras[i].source.device, test.devices[i].path);
            EXPECT_EQ(cameras[i].device->media_type, CaptureMediaType::Video);
        }
    }
}

TEST(CameraPositions, TestCamerasAreABackAndAFrontWithDifferentPictures)
{
    auto cameras = gst::test_cameras();
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].device->position, Back);
    EXPECT_EQ(cameras[1].device->position, Front);
    EXPECT_NE(cameras[0].source.pattern, cameras[1].source.pattern);
}

TEST(V4l2Devices, AFolderWithoutCaptureNodesHasNone)
{
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(gst::list_v4l2_capture_devices("/nonexistent-folder").empty());
    // Files named like nodes that are no devices are skipped.
    char pattern[] = "/tmp/cw-dev-XXXXXX";
    // mkdtemp replaces the XXXXXX in pattern in place, so afterwards pattern holds the path of the
    // folder it made.
    ASSERT_TRUE(::mkdtemp(pattern));
    std::string folder = pattern;
    // Opening for writing and closing at once leaves an empty regular file, which is not a device
    // node.
    std::fclose(std::fopen((folder + "/video0").c_str(), "w"));
    EXPECT_TRUE(gst::list_v4l2_capture_devices(folder).empty());
    // The file goes first because std::remove deletes only an empty folder.
    std::remove((folder + "/video0").c_str());
    std::remove(folder.c_str());
}

}
}
