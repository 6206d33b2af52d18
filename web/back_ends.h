#pragma once

// The live device: the application on the Linux platform's table of
// services (platform/linux/linux_platform.h), with the services that reach
// the presenter's browser made here. The store is the SQLite one in the
// data folder, and the log goes to the log file and to a bounded capture
// that the pages and the automation read.

#include "platform/linux/linux_platform.h"
#include "shell/device.h"
#include "web/measured_text_layout.h"
#include "web/page_links.h"

#include <memory>

namespace cw::web {

// The services that reach the browser, made before the application and
// connected to the pages once the server runs.
struct PageServices {
    std::shared_ptr<PageUrlOpener> urls { std::make_shared<PageUrlOpener>() };
    std::shared_ptr<PageMail> mail { std::make_shared<PageMail>() };
    std::shared_ptr<PageShare> share { std::make_shared<PageShare>() };
    // Text measured by the pages, over a deterministic fallback.
    std::shared_ptr<MeasuredTextLayout> text_layout;

    PageServices();
    PageFacingServices facing() const;
    void connect(OpenInPage);
};

struct LiveDeviceSetup {
    LinuxPlatformOptions platform;
    Idiom idiom { Idiom::Phone };
    std::string device_name;
    // The library in the data folder's store; false keeps the store in
    // memory, for a device that only lives as long as the program (the
    // phone remote), and never takes the folder's lock.
    bool keeps_library { true };
};

// A device on the Linux platform; it owns the platform, which outlives the
// application.
class LiveDevice final : public Device {
public:
    LiveDevice(RunLoop&, LiveDeviceSetup, PageServices const&);
    ~LiveDevice() override;

    LinuxPlatform& platform() { return *m_platform; }
    // Leaves the page's address beside the store's lock, so a second
    // program on the same folder can say where this one is.
    void announce(std::string const& address);

private:
    LiveDevice(RunLoop&, LiveDeviceSetup, std::unique_ptr<LinuxPlatform>, std::shared_ptr<CapturedLogSink>);

    std::unique_ptr<LinuxPlatform> m_platform;
};

}
