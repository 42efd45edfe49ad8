// The system menu entry on a real window: the menu gains a separator and the entry with its
// text, and only that entry's WM_SYSCOMMAND counts as its command.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>
#include <cstdint>
#include <string>

#include "platform/system_menu.h"

namespace {

constexpr unsigned kAbout = 0x10;

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window: it keeps its frame styles and so its system menu, and needs no display,
// which a headless wine does not have.
class SystemMenuTest : public testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &PlainWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"SystemMenuTestWindow";
        RegisterClassW(&windowClass);  // fails harmlessly when an earlier case registered it
        window = CreateWindowExW(0, windowClass.lpszClassName, L"Menu test", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                 100, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (window != nullptr) {
            DestroyWindow(window);
        }
    }

    std::uintptr_t Handle() const { return reinterpret_cast<std::uintptr_t>(window); }
    HMENU Menu() const { return GetSystemMenu(window, FALSE); }

    MSG Message(UINT message, WPARAM wParam) const {
        MSG msg{};
        msg.hwnd = window;
        msg.message = message;
        msg.wParam = wParam;
        return msg;
    }

    HWND window = nullptr;
};

TEST_F(SystemMenuTest, AppendsASeparatorAndTheEntry) {
    const int before = GetMenuItemCount(Menu());
    ASSERT_GT(before, 0);
    ASSERT_TRUE(platform::AppendSystemMenuEntry(Handle(), kAbout, u"&About Quenview..."));
    HMENU menu = Menu();
    ASSERT_EQ(GetMenuItemCount(menu), before + 2);
    EXPECT_NE(GetMenuState(menu, static_cast<UINT>(before), MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(GetMenuItemID(menu, before + 1), kAbout);
    wchar_t text[64] = {};
    ASSERT_GT(GetMenuStringW(menu, kAbout, text, 64, MF_BYCOMMAND), 0);
    EXPECT_EQ(std::wstring(text), L"&About Quenview...");
}

TEST_F(SystemMenuTest, NonAsciiTextArrivesWhole) {
    const std::u16string text = u"\u95dc\u65bc Quenview";
    ASSERT_TRUE(platform::AppendSystemMenuEntry(Handle(), 0x20, text));
    wchar_t shown[64] = {};
    ASSERT_GT(GetMenuStringW(Menu(), 0x20, shown, 64, MF_BYCOMMAND), 0);
    EXPECT_EQ(std::wstring(shown), L"\u95dc\u65bc Quenview");
}

TEST_F(SystemMenuTest, RefusesIdsTheWindowSystemKeepsAndWindowsThatAreGone) {
    const int before = GetMenuItemCount(Menu());
    EXPECT_FALSE(platform::AppendSystemMenuEntry(Handle(), 0x18, u"low bits"));
    EXPECT_FALSE(platform::AppendSystemMenuEntry(Handle(), 0, u"zero"));
    EXPECT_FALSE(platform::AppendSystemMenuEntry(Handle(), SC_CLOSE, u"reserved"));
    EXPECT_EQ(GetMenuItemCount(Menu()), before);
    DestroyWindow(window);
    const std::uintptr_t gone = Handle();
    window = nullptr;
    EXPECT_FALSE(platform::AppendSystemMenuEntry(gone, kAbout, u"gone"));
}

TEST_F(SystemMenuTest, RecognisesOnlyTheEntrysCommand) {
    const MSG about = Message(WM_SYSCOMMAND, kAbout);
    EXPECT_TRUE(platform::IsSystemMenuCommand(&about, kAbout));
    // The window system may set the low four bits.
    const MSG aboutLowBits = Message(WM_SYSCOMMAND, kAbout | 0x3);
    EXPECT_TRUE(platform::IsSystemMenuCommand(&aboutLowBits, kAbout));

    const MSG other = Message(WM_SYSCOMMAND, 0x20);
    const MSG close = Message(WM_SYSCOMMAND, SC_CLOSE);
    const MSG command = Message(WM_COMMAND, kAbout);
    for (const MSG* msg : {&other, &close, &command}) {
        EXPECT_FALSE(platform::IsSystemMenuCommand(msg, kAbout)) << msg->message << " " << msg->wParam;
    }
    EXPECT_FALSE(platform::IsSystemMenuCommand(nullptr, kAbout));
}

TEST_F(SystemMenuTest, ChoosingTheEntryDeliversItsCommand) {
    ASSERT_TRUE(platform::AppendSystemMenuEntry(Handle(), kAbout, u"&About Quenview..."));
    ASSERT_TRUE(PostMessageW(window, WM_SYSCOMMAND, kAbout, 0));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, window, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
    EXPECT_TRUE(platform::IsSystemMenuCommand(&msg, kAbout));
}

}  // namespace
#endif
