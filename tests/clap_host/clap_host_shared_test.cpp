// The host record a CLAP plug-in talks to: the extensions it offers and the
// requests its callbacks leave, each handed out once.

#include <gtest/gtest.h>

#include <clap/ext/gui.h>
#include <clap/ext/params.h>

#include <string>

#include "app/plugins/clap/clap_host_shared.h"
#include "app/plugins/clap/clap_log_ext.h"

namespace velmora {
namespace {

struct HostFixture : ::testing::Test {
    ClapHostShared shared;
    clap_host_t host = make_clap_host(shared);
    template <class T>
    const T* extension(const char* id) {
        return static_cast<const T*>(host.get_extension(&host, id));
    }
};

TEST_F(HostFixture, NamesItselfAndOffersItsExtensionsOnly) {
    EXPECT_STREQ(host.name, "Velmora");
    EXPECT_STREQ(host.vendor, "Velmora");
    EXPECT_STREQ(host.version, "0.1");
    for (const char* id : {CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_GUI, CLAP_EXT_LATENCY, kClapExtLog}) {
        EXPECT_NE(host.get_extension(&host, id), nullptr) << id;
    }
    EXPECT_EQ(host.get_extension(&host, "clap.unknown"), nullptr);
    EXPECT_EQ(host.get_extension(&host, nullptr), nullptr);
}

TEST_F(HostFixture, RescanFlagsAccumulateUntilTaken) {
    const auto* params = extension<clap_host_params_t>(CLAP_EXT_PARAMS);
    params->rescan(&host, 1);
    params->rescan(&host, 4);
    EXPECT_EQ(take_param_rescan_flags(shared), 5u);
    EXPECT_EQ(take_param_rescan_flags(shared), 0u);
}

TEST_F(HostFixture, GuiRequestsAreHandedOutOnce) {
    const auto* gui = extension<clap_host_gui_t>(CLAP_EXT_GUI);
    EXPECT_TRUE(gui->request_resize(&host, 320, 200));
    EXPECT_TRUE(gui->request_resize(&host, 640, 480));
    EXPECT_EQ(take_gui_resize_request(shared), (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
    EXPECT_EQ(take_gui_resize_request(shared), std::nullopt);
    gui->request_resize(&host, 0, 0);  // cannot be told from no request
    EXPECT_EQ(take_gui_resize_request(shared), std::nullopt);

    EXPECT_TRUE(gui->request_show(&host));
    EXPECT_TRUE(gui->request_hide(&host));
    EXPECT_TRUE(take_flag(shared.gui_show_requested));
    EXPECT_TRUE(take_flag(shared.gui_hide_requested));
    EXPECT_FALSE(take_flag(shared.gui_show_requested));
    EXPECT_FALSE(take_flag(shared.gui_hide_requested));
}

TEST_F(HostFixture, HostRequestsAreRemembered) {
    host.request_callback(&host);
    host.request_restart(&host);
    extension<clap_host_params_t>(CLAP_EXT_PARAMS)->request_flush(&host);
    EXPECT_TRUE(take_flag(shared.callback_requested));
    EXPECT_TRUE(take_flag(shared.restart_requested));
    EXPECT_TRUE(take_flag(shared.flush_requested));
}

}  // namespace
}  // namespace velmora
