// A stand-in for the screensaver settings' preview: a window that starts
// the screensaver given (/p with the window's handle), then checks that the
// screensaver's window comes into it at its size, follows it to a new size,
// and that the screensaver ends within 1 s of the window going.
//
//   korvel_preview_host SCREENSAVER
//
// Prints "ok" and exits 0, or says what went wrong and exits 1.
#include <windows.h>

#include <cstdio>
#include <array>
#include <cstdint>

namespace {

constexpr wchar_t host_class[] = L"korvel preview host";

LRESULT CALLBACK host_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}

// Handles messages (the screensaver's window sends its parent some) until
// `done` holds or `timeout_ms` passes.
template <typename Condition>
bool pump_until(Condition done, DWORD timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
            DispatchMessageW(&message);
        }
        if (done()) {
            return true;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now < 20 ? deadline - now : 20),
                                  QS_ALLINPUT);
    }
}

SIZE client_size(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return SIZE{client.right, client.bottom};
}

bool same_size(HWND a, HWND b) {
    const SIZE first = client_size(a);
    const SIZE second = client_size(b);
    return first.cx == second.cx && first.cy == second.cy;
}

int fail(const char* what) {
    std::printf("%s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return fail("usage: korvel_preview_host SCREENSAVER");
    }
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = host_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = host_class;
    RegisterClassExW(&window_class);
    // The size of the settings dialog's little screen.
    RECT frame{0, 0, 152, 112};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND host = CreateWindowExW(0, host_class, L"preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (host == nullptr) {
        return fail("no host window");
    }
    std::array<char, 1024> command{};
    std::snprintf(command.data(), command.size(), "\"%s\" /p %llu", argv[1],
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(host)));
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) ==
        0) {
        return fail("the screensaver did not start");
    }
    HWND preview = nullptr;
    if (!pump_until([&] { return (preview = FindWindowExW(host, nullptr, L"korvel", nullptr)) != nullptr; }, 20000)) {
        return fail("no preview window in the host");
    }
    if (!pump_until([&] { return same_size(host, preview); }, 3000)) {
        return fail("the preview is not the host's size");
    }
    pump_until([] { return false; }, 1000);
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_TIMEOUT) {
        return fail("the screensaver ended while its preview stood");
    }
    RECT larger{0, 0, 320, 240};
    AdjustWindowRectEx(&larger, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(host, nullptr, 0, 0, larger.right - larger.left, larger.bottom - larger.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    if (!pump_until([&] { return IsWindow(preview) != 0 && same_size(host, preview) && client_size(host).cx == 320; },
                    3000)) {
        return fail("the preview did not follow the host to 320 x 240");
    }
    DestroyWindow(host);
    if (WaitForSingleObject(process.hProcess, 1000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        return fail("the screensaver still ran 1 s after its host went");
    }
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    if (status != 0) {
        std::printf("the screensaver ended with %lu\n", status);
        return 1;
    }
    std::printf("ok\n");
    return 0;
}
