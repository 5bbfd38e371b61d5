/*
 * Implements the wizard's view on the Win32 API. It registers a main-window class and a panel
 * class, builds the form's controls from a FormDescription in the order derive_form_rules gives,
 * and forwards button clicks and close requests to a WizardEvents object. Panels pass their
 * commands and colour requests up to the main window's handler, which looks up each control's
 * colours and caches fonts and brushes for the view's lifetime. Keyboard handling goes through the
 * dialog manager in run and dispatch_pending_messages. The view tracks the focused control itself,
 * so hiding, disabling and reactivating move focus to a usable control. create_window must come
 * before any control call, because every lookup indexes controls_ and form_.
 */
#include "cwin32view.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "image_file_types.h"
#include "platform.h"
#include "platform_win32.h"

namespace {

constexpr const char* window_class = "TFMainform";
constexpr const char* panel_class = "QuillonPanel";
// A control's id is this plus its Control value, so WM_COMMAND maps an id back by subtracting it;
// for example a Control of value 3 gets id 103.
constexpr int first_control_id = 100;
// Used both to create the window and to size its frame in AdjustWindowRectEx, so the client area
// matches the form; it has no sizing border and no maximize box.
constexpr DWORD window_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

// Panels and controls carry no view pointer of their own. It lives in the root window's user data,
// set in create_window, so any descendant finds it through its top-level ancestor. The result is
// null until that is set.
CWin32View* view_of(HWND window) {
    HWND top = ::GetAncestor(window, GA_ROOT);
    return reinterpret_cast<CWin32View*>(::GetWindowLongPtrA(top, GWLP_USERDATA));
}

// While a Yes/No box is up, Esc answers No, as Esc closes every other box:
// the system's box ignores it, having no Cancel button.
HHOOK escape_hook = nullptr;

// Runs for each message the thread removes from its queue while the hook is installed. An Esc
// key-down inside a window that has an IDNO child becomes WM_NULL, so the box never sees it, and a
// click of No is posted to that box instead. Every message is then passed on to the next hook.
LRESULT CALLBACK escape_answers_no(int code, WPARAM w, LPARAM l) {
    if (code == HC_ACTION && w == PM_REMOVE) {
        MSG* message = reinterpret_cast<MSG*>(l);
        if (message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE) {
            const HWND box = ::GetAncestor(message->hwnd, GA_ROOT);
            const HWND no = box != nullptr ? ::GetDlgItem(box, IDNO) : nullptr;
            if (no != nullptr) {
                message->message = WM_NULL;
                ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), reinterpret_cast<LPARAM>(no));
            }
        }
    }
    return ::CallNextHookEx(escape_hook, code, w, l);
}

// True for BUTTON-class windows whose type bits are a plain or default push button; radio buttons
// share the class, so the style bits decide. The class name is compared case-insensitively.
bool is_push_button(HWND control) {
    char name[16] = {};
    ::GetClassNameA(control, name, sizeof name);
    const LONG style = ::GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
    return lstrcmpiA(name, "Button") == 0 && (style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON);
}

}  // namespace

// Reads an optional pump delay from the environment, clamped to 0..1000 ms: 5000 becomes 1000, and
// text that is not a number becomes 0. It then registers the two window classes that create_window
// and create_control use.
CWin32View::CWin32View(HINSTANCE instance) : instance_(instance) {
    if (const char* delay = std::getenv("QUILLON_TEST_PUMP_DELAY_MS")) {
        pump_delay_ms_ = std::clamp(std::atoi(delay), 0, 1000);
    }
    // Loads the progress bar and standard control classes before any control is made.
    INITCOMMONCONTROLSEX common{sizeof common, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&common);

    WNDCLASSEXA main{};
    main.cbSize = sizeof main;
    main.lpfnWndProc = window_procedure;
    main.hInstance = instance_;
    main.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    main.hIcon = ::LoadIcon(nullptr, IDI_APPLICATION);
    main.lpszClassName = window_class;
    ::RegisterClassExA(&main);

    // Panels get their own class so panel_procedure can forward their children's notifications. No
    // background brush is set, because WM_ERASEBKGND paints the background.
    WNDCLASSEXA panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = panel_procedure;
    panel.hInstance = instance_;
    panel.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    panel.lpszClassName = panel_class;
    ::RegisterClassExA(&panel);
}

// Destroys the window if it still exists, then frees every cached font and brush and the banner
// bitmap. The controls were given these handles, so they are freed only after the window is gone.
CWin32View::~CWin32View() {
    if (window_ != nullptr && ::IsWindow(window_)) {
        ::DestroyWindow(window_);
    }
    for (auto& entry : fonts_) {
        ::DeleteObject(entry.second);
    }
    for (auto& entry : brushes_) {
        ::DeleteObject(entry.second);
    }
    if (banner_ != nullptr) {
        ::DeleteObject(banner_);
    }
}

void CWin32View::set_application_title(const std::string& title) { title_ = title; }
std::string CWin32View::application_title() const { return title_; }

// Keeps one HFONT per family, pixel height and style. The height goes through scaled and is passed
// negative, which asks CreateFontA for that character height rather than cell height.
HFONT CWin32View::font(const FontDescription& d) {
    // The family is copied into a std::string so the key compares the text, not the pointer.
    const auto key = std::make_tuple(std::string(d.family), d.pixel_height, d.style);
    if (auto found = fonts_.find(key); found != fonts_.end()) {
        return found->second;
    }
    const HFONT made = ::CreateFontA(-scaled(d.pixel_height), 0, 0, 0, (d.style & font_bold) != 0 ? FW_BOLD : FW_NORMAL,
                                     FALSE, (d.style & font_underline) != 0, FALSE, ANSI_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_SWISS, d.family);
    fonts_[key] = made;
    return made;
}

// colour_button_face marks the system's button-face colour. It is read anew on each call, so a
// change of system colours is followed; every other value passes through unchanged.
std::uint32_t CWin32View::actual_colour(std::uint32_t colour) {
    return colour == colour_button_face ? ::GetSysColor(COLOR_BTNFACE) : colour;
}

// One solid brush per colour, created on first use and kept until the destructor.
HBRUSH CWin32View::brush(std::uint32_t colour) {
    if (auto found = brushes_.find(colour); found != brushes_.end()) {
        return found->second;
    }
    const HBRUSH made = ::CreateSolidBrush(colour);
    brushes_[colour] = made;
    return made;
}

// Records the form and the event target, sizes and centres the window, stores this view in its
// user data and builds the controls. All other methods that touch controls_ or form_ rely on this
// having run first.
void CWin32View::create_window(const FormDescription& form, WizardEvents& events) {
    form_ = &form;
    events_ = &events;
    // The program declares itself DPI-aware: it scales its pixel layout itself.
    const HDC screen = ::GetDC(nullptr);
    // Falls back to 96 DPI when no screen DC can be had or it reports a non-positive value.
    dpi_ = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) {
        ::ReleaseDC(nullptr, screen);
    }
    if (dpi_ <= 0) {
        dpi_ = 96;
    }
    // Scales the form's client size, then grows it by the frame, so the client area rather than
    // the outer window has the designed size.
    RECT frame{0, 0, scaled(form.client_width), scaled(form.client_height)};
    ::AdjustWindowRectEx(&frame, window_style, FALSE, WS_EX_CONTROLPARENT);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Centres on the work area, clamping to its top-left when the window is larger; a 1000-pixel
    // work area and a 600-pixel window give left = work.left + 200.
    const int left = work.left + std::max(0L, (work.right - work.left - width) / 2);
    const int top = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
    window_ = ::CreateWindowExA(WS_EX_CONTROLPARENT, window_class, title_.c_str(), window_style, left, top, width,
                                height, nullptr, nullptr, instance_, nullptr);
    ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font(form.font)), FALSE);

    // The dialog manager walks the controls in the order they were made.
    rules_ = derive_form_rules(form);
    // Entries equal to Control::count are skipped, and no control is made for them.
    for (const Control control : rules_.creation_order) {
        if (control != Control::count) {
            create_control(form.controls[index(control)]);
        }
    }
}

// Maps a ControlDescription to a Win32 class and style, then creates it under the form or under
// its parent panel. It records the handle, caption, visibility and font style by Control index. A
// parent panel must come earlier in creation_order, since its handle is read from controls_.
void CWin32View::create_control(const ControlDescription& d) {
    const HWND parent = d.parent == on_form ? window_ : controls_[index(d.parent)];
    const Place& p = d.place;
    const int id = first_control_id + static_cast<int>(d.id);
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD extended = 0;
    // Labels and images default to the STATIC class.
    const char* cls = "STATIC";
    const char* text = d.text;
    switch (d.kind) {
    case ControlKind::image:
        style |= SS_BITMAP;
        text = "";
        break;
    case ControlKind::panel:
        cls = panel_class;
        extended = WS_EX_CONTROLPARENT;
        // A lowered panel becomes an etched horizontal line drawn by the static control, not a
        // container handled by panel_procedure.
        if (d.bevel == Bevel::lowered) {
            cls = "STATIC";
            style |= SS_ETCHEDHORZ;
            extended = 0;
        } else if (d.bevel == Bevel::framed) {
            extended |= WS_EX_STATICEDGE;
        }
        break;
    case ControlKind::label:
        style |= SS_LEFTNOWORDWRAP;  // a line too long for its place is cut, never wrapped out of sight
        break;
    case ControlKind::button:
        cls = "BUTTON";
        // BNext starts as the default push button; mark_default_button moves that border as focus
        // moves.
        style |= WS_TABSTOP | (d.id == Control::BNext ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
    case ControlKind::radio_button:
        cls = "BUTTON";
        style |= WS_TABSTOP | BS_AUTORADIOBUTTON;
        // Only the radio button at tab order 0 starts a group, so the arrow keys move among it and
        // the ones created after it.
        if (d.tab_order == 0) {
            style |= WS_GROUP;
        }
        break;
    case ControlKind::drop_down_list:
        cls = "COMBOBOX";
        style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | WS_GROUP;
        break;
    case ControlKind::progress_bar:
        cls = PROGRESS_CLASSA;
        break;
    }
    // A drop-down list's height is that of its open list.
    const int height = d.kind == ControlKind::drop_down_list ? p.height + 20 * (d.item_count + 1) : p.height;
    const HWND made = ::CreateWindowExA(extended, cls, text, style, scaled(p.left), scaled(p.top), scaled(p.width),
                                        scaled(height), parent,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    controls_[index(d.id)] = made;
    // A null text is kept as an empty caption.
    captions_[index(d.id)] = d.text != nullptr ? d.text : "";
    visible_[index(d.id)] = true;
    styles_[index(d.id)] = d.font.style;
    ::SendMessageA(made, WM_SETFONT, reinterpret_cast<WPARAM>(font(d.font)), FALSE);

    switch (d.kind) {
    case ControlKind::image: {
        // The picture drawn for twice the size from 150 % on; either is
        // stretched to sizes between.
        const std::string name = std::string(d.text) + (dpi_ >= 144 ? "_2x" : "");
        // Loads the bitmap by resource name at the scaled size; its handle is kept in banner_ so
        // the destructor can free it.
        banner_ = static_cast<HBITMAP>(::LoadImageA(instance_, name.c_str(), IMAGE_BITMAP, scaled(p.width),
                                                    scaled(p.height), LR_DEFAULTCOLOR));
        ::SendMessageA(made, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(banner_));
        break;
    }
    case ControlKind::radio_button:
        ::SendMessageA(made, BM_SETCHECK, d.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    case ControlKind::drop_down_list:
        // Fills the list from the description, then widens it to fit its longest entry.
        for (int i = 0; i < d.item_count; ++i) {
            ::SendMessageA(made, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.items[i]));
        }
        fit_list_width(d.id);
        break;
    case ControlKind::progress_bar:
        // Visual styles draw the bar in their own colour; without a theme the
        // set-bar-colour message takes effect.
        platform::switch_off_visual_style(made);
        ::SendMessageA(made, PBM_SETRANGE32, 0, d.range_max);
        break;
    default:
        break;
    }
}

// Finds the control by handle and sets the DC's text and background colours from the form and its
// derived rules. It returns the cached brush that fills the rest. A handle that is no control,
// such as the main window, gets the form's background. The brush stays owned by the cache.
LRESULT CWin32View::colour_of(HWND control, HDC dc) {
    for (std::size_t i = 0; i < control_count; ++i) {
        if (controls_[i] != control) {
            continue;
        }
        const std::uint32_t background = actual_colour(rules_.background[i]);
        ::SetTextColor(dc, actual_colour(form_->controls[i].text_colour));
        ::SetBkColor(dc, background);
        return reinterpret_cast<LRESULT>(brush(background));
    }
    return reinterpret_cast<LRESULT>(brush(actual_colour(form_->background)));
}

// Messages sent during CreateWindowExA arrive before create_window stores the view, so they go to
// the default procedure. Every message after that goes to handle, wrapped in run_event_handler.
LRESULT CALLBACK CWin32View::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    CWin32View* view = reinterpret_cast<CWin32View*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (view == nullptr) {
        return ::DefWindowProcA(window, message, w, l);
    }
    return run_event_handler<LRESULT>(view, 0, [&] { return view->handle(window, message, w, l); });
}

// Panels find the view through their top-level window, since they carry none themselves.
LRESULT CALLBACK CWin32View::panel_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    CWin32View* view = view_of(window);
    if (view == nullptr) {
        return ::DefWindowProcA(window, message, w, l);
    }
    return run_event_handler<LRESULT>(view, 0, [&] { return view->handle_panel(window, message, w, l); });
}

LRESULT CWin32View::handle_panel(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // The panel's controls report to the window, which knows them all.
        return handle(window, message, w, l);
    // A panel is a control too, so colour_of finds the panel's own background colour; returning 1
    // tells the system that the background is painted.
    case WM_ERASEBKGND: {
        RECT area{};
        ::GetClientRect(window, &area);
        ::FillRect(reinterpret_cast<HDC>(w), &area,
                   reinterpret_cast<HBRUSH>(colour_of(window, reinterpret_cast<HDC>(w))));
        return 1;
    }
    default:
        break;
    }
    return ::DefWindowProcA(window, message, w, l);
}

// The main message handler. It is also reached for panel children's commands and colour requests
// through handle_panel.
LRESULT CWin32View::handle(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(w);
        const int code = HIWORD(w);
        if (id == IDOK) {  // Enter outside a push button: the default button
            // Only an enabled BNext reacts, so Enter while Next is disabled, as during a build,
            // does nothing.
            if (::IsWindowEnabled(controls_[index(Control::BNext)])) {
                events_->BNextClick();
            }
            return 0;
        }
        if (id == IDCANCEL) {  // Esc: a close request, as in every view
            close_query();
            return 0;
        }
        if (code == BN_CLICKED) {
            // Maps the id back to a Control; ids beyond the control table are dropped by the bound
            // check below.
            const auto control = static_cast<Control>(id - first_control_id);
            if (control_count <= static_cast<std::size_t>(control) ||
                !::IsWindowEnabled(controls_[index(control)])) {
                return 0;  // the dialog manager's Enter on a button that is disabled
            }
            if (control == Control::BNext) {
                events_->BNextClick();
            } else if (control == Control::BBack) {
                events_->BBackClick();
            } else if (control == Control::BCancel) {
                events_->BCancelClick();
            }
            return 0;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return colour_of(reinterpret_cast<HWND>(l), reinterpret_cast<HDC>(w));
    case WM_ERASEBKGND: {
        RECT area{};
        ::GetClientRect(window, &area);
        ::FillRect(reinterpret_cast<HDC>(w), &area, brush(actual_colour(form_->background)));
        return 1;
    }
    // System colours changed: repaint the window so the button-face colour is looked up again.
    case WM_SYSCOLORCHANGE:
        ::InvalidateRect(window, nullptr, TRUE);
        break;
    case DM_GETDEFID:  // Enter outside a push button presses BNext
        return MAKELRESULT(first_control_id + static_cast<int>(Control::BNext), DC_HASDEFID);
    // The default button is never moved by the dialog manager; mark_default_button keeps it
    // instead.
    case DM_SETDEFID:
        return TRUE;
    case WM_NEXTDLGCTL:  // the dialog manager's Tab, Shift+Tab and arrow keys
        // A nonzero low word of l means w is the control to focus. Otherwise w gives the
        // direction, and nonzero means previous.
        if (LOWORD(l) != 0) {
            // The arrow keys walk every control of a group, labels too; only
            // a tab stop takes the focus, else it would sit on a label unseen.
            const HWND target = reinterpret_cast<HWND>(w);
            if (is_tab_stop(target)) {
                move_focus(usable_focus(target));
            }
        } else {
            next_tab_stop(w != 0);
        }
        return 0;
    case WM_ACTIVATE:
        // A plain window does not keep its focused control while a message
        // box or another window is active: keep it here, and give it back.
        if (LOWORD(w) == WA_INACTIVE) {
            const HWND focused = ::GetFocus();
            if (focused != nullptr && ::IsChild(window_, focused)) {
                focus_ = focused;
            }
        } else {
            // On reactivation, the saved control gets focus back, or a fallback if it is gone,
            // disabled or hidden.
            move_focus(usable_focus(focus_));
        }
        return 0;
    // The window itself received focus, as move_focus gives it when nothing is usable. Focus
    // passes on to the saved control or to a usable fallback.
    case WM_SETFOCUS: {
        const HWND target = usable_focus(focus_);
        if (target != nullptr) {
            move_focus(target);
        }
        return 0;
    }
    // Routed through close_query, so the events decide whether the window closes.
    case WM_CLOSE:
        close_query();
        return 0;
    // closed_ ends run's loop. The posted WM_QUIT also wakes a waiting GetMessageA, and
    // dispatch_pending_messages reposts it when it meets it.
    case WM_DESTROY:
        closed_ = true;
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcA(window, message, w, l);
}

// The events answer through can_close, which starts false. Only a yes destroys the window, which
// leads to WM_DESTROY and the end of run.
void CWin32View::close_query() {
    bool can_close = false;
    events_->FormCloseQuery(can_close);
    if (can_close && window_ != nullptr && ::IsWindow(window_)) {
        ::DestroyWindow(window_);
    }
}

// False before create_window, so messages are then translated and dispatched normally.
bool CWin32View::take_dialog_message(MSG& message) {
    // Tab, arrows, Enter and Esc as in a dialog box.
    return window_ != nullptr && ::IsWindow(window_) && ::IsDialogMessageA(window_, &message);
}

void CWin32View::run() {
    // FormShow is an event handler like the others, though called from here.
    run_event_handler(this, 0, [&] {
        events_->FormShow();
        return 0;
    });
    ::ShowWindow(window_, SW_SHOW);
    ::UpdateWindow(window_);
    MSG message{};
    // Ends on closed_, on WM_QUIT (GetMessageA returns 0) or on an error (-1).
    while (!closed_ && ::GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (!take_dialog_message(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
    }
}

// Drains the queue so the window repaints and Cancel is heard during long work such as a build.
// Without a test pump delay it returns as soon as the queue is empty. With one, it keeps pumping
// until that many milliseconds have passed since the call, waiting for input between rounds.
void CWin32View::dispatch_pending_messages() {
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG message{};
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(message.wParam));  // for the loop in run
                return;
            }
            if (!take_dialog_message(message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageA(&message);
            }
        }
        // The unsigned subtraction stays correct across a wrap of the tick counter.
        const DWORD elapsed = ::GetTickCount() - start;
        if (pump_delay_ms_ <= 0 || elapsed >= static_cast<DWORD>(pump_delay_ms_)) {
            return;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(pump_delay_ms_) - elapsed, QS_ALLINPUT);
    }
}

// The box is owned by the window while it exists, so the box is modal to it. For Yes/No boxes the
// Esc hook is installed for the box's lifetime unless one is already in place, and only the call
// that installed it removes it.
int CWin32View::message_box(const std::string& text, const std::string& caption, unsigned flags) {
    const HWND owner = window_ != nullptr && ::IsWindow(window_) ? window_ : nullptr;
    const bool question = (flags & MB_TYPEMASK) == MB_YESNO;
    const bool hooked = question && escape_hook == nullptr;
    if (hooked) {
        escape_hook = ::SetWindowsHookExA(WH_GETMESSAGE, escape_answers_no, nullptr, ::GetCurrentThreadId());
    }
    const int answer = ::MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
    if (hooked && escape_hook != nullptr) {
        ::UnhookWindowsHookEx(escape_hook);
        escape_hook = nullptr;
    }
    return answer;
}

void CWin32View::show_exception(const std::exception& error) {
    ::MessageBoxA(nullptr, error.what(), title_.c_str(), MB_OK | MB_ICONSTOP);
}

// Shown without an owner and without the Esc hook, unlike message_box.
int CWin32View::library_message_box(const std::string& text, const std::string& caption, unsigned flags) {
    return ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), flags);
}

// Goes through WM_CLOSE, so the events' close query still decides.
void CWin32View::request_close() {
    if (window_ != nullptr && ::IsWindow(window_)) {
        ::SendMessageA(window_, WM_CLOSE, 0, 0);
    }
}

int CWin32View::double_click_ms() const {
    return static_cast<int>(::GetDoubleClickTime());
}

namespace {

// The name a wide-character save dialog gave, in the code page the program
// names files in: exact, or in its short form where it exists already, or
// its folder's short form and a new name the code page holds. False where
// the code page cannot name that file at all.
bool ansi_name_of_chosen(const wchar_t* chosen, std::string& ansi) {
    // First the whole path, within MAX_PATH - 1 characters.
    if (platform::ansi_path_of(chosen, MAX_PATH - 1, ansi)) {
        return true;
    }
    const std::wstring whole(chosen);
    // Otherwise the path is split at the last separator. The folder must map and the file name
    // must map exactly, and the two with their backslash must stay below MAX_PATH; a 200-character
    // folder and a 60-character name give 261, which is refused.
    const std::size_t cut = whole.find_last_of(L"\\/");
    std::string folder;
    std::string name;
    if (cut == std::wstring::npos || !platform::ansi_path_of(whole.substr(0, cut).c_str(), MAX_PATH - 1, folder) ||
        !platform::exact_ansi_text(whole.c_str() + cut + 1, name) || folder.size() + 1 + name.size() >= MAX_PATH) {
        ansi.clear();
        return false;
    }
    ansi = folder + '\\' + name;
    return true;
}

}  // namespace

// Returns false when the dialog is cancelled or the name cannot be held in the code page. On true,
// path holds the chosen name as image_file_name_for_type makes it for the chosen type.
bool CWin32View::choose_image_file(std::string& path) {
    // The image file types (image_file_types.h), each a description and its
    // pattern; the suggestion's extension picks the type shown first, and the
    // dialog gives a name without an extension the chosen type's.
    std::string filter;
    for (const ImageFileType& type : image_file_types) {
        // Each entry is description, zero, pattern, zero, as the dialog's filter format needs.
        filter += std::string(type.description) + '\0' + type.pattern + '\0';
    }
    // The suggestion's index in image_file_types; the dialog's filter index counts from 1, hence
    // first + 1 below.
    const std::size_t first = image_file_type_of(path);
    const DWORD flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;

    // The NT family's dialog in wide characters: its ANSI form would hand
    // back a best-fit name ("Lukasz.img" for "Łukasz.img"), another file.
    using SaveDialogW = BOOL(WINAPI*)(LPOPENFILENAMEW);
    // GetVersion's high bit is clear on the NT family. The wide function is looked up at run time,
    // and the ANSI dialog below is used when it is not found or the system is not NT.
    const auto save_dialog_w = ::GetVersion() < 0x80000000U
                                   ? platform::system_function_as<SaveDialogW>("comdlg32.dll", "GetSaveFileNameW")
                                   : nullptr;
    if (save_dialog_w != nullptr) {
        // 32768 characters leave room for long paths; the suggestion is converted from the code
        // page into all but the last element, which stays zero.
        std::vector<wchar_t> name(32768);
        ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, name.data(), static_cast<int>(name.size() - 1));
        // The types' texts are ASCII; the last pattern's zero and the string's
        // own end the list.
        const std::wstring wide_filter(filter.begin(), filter.end());
        const std::string extension = image_file_types[first].extension + 1;
        const std::wstring wide_extension(extension.begin(), extension.end());
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = window_;
        dialog.lpstrFilter = wide_filter.c_str();
        dialog.nFilterIndex = static_cast<DWORD>(first + 1);
        dialog.lpstrFile = name.data();
        dialog.nMaxFile = static_cast<DWORD>(name.size());
        dialog.lpstrDefExt = wide_extension.c_str();
        dialog.Flags = flags;
        if (!save_dialog_w(&dialog)) {
            return false;
        }
        std::string chosen;
        if (!ansi_name_of_chosen(name.data(), chosen)) {
            message_box("The name chosen has characters that this system's code page cannot hold, or is too "
                        "long. Please choose another name.",
                        "Error", platform::mb_ok);
            return false;
        }
        // The filter index counts from 1, so index 2 selects image_file_types[1]; 0 falls back to
        // the suggested type.
        path = image_file_name_for_type(chosen, dialog.nFilterIndex >= 1 ? dialog.nFilterIndex - 1 : first);
        return true;
    }

    // The ANSI dialog: the suggestion is cut to MAX_PATH - 1 characters, and the zero-filled
    // buffer ends it.
    char name[MAX_PATH] = {};
    path.copy(name, sizeof name - 1);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = filter.c_str();  // ends in two zeros: the string's own and the last pattern's
    dialog.nFilterIndex = static_cast<DWORD>(first + 1);
    dialog.lpstrFile = name;
    dialog.nMaxFile = sizeof name;
    dialog.lpstrDefExt = image_file_types[first].extension + 1;
    dialog.Flags = flags;
    if (!::GetSaveFileNameA(&dialog)) {
        return false;
    }
    path = image_file_name_for_type(name, dialog.nFilterIndex >= 1 ? dialog.nFilterIndex - 1 : first);
    return true;
}

void CWin32View::set_window_caption(const std::string& caption) { ::SetWindowTextA(window_, caption.c_str()); }

// The caption is cached, so caption returns the text as set without reading the control back.
void CWin32View::set_caption(Control control, const std::string& text) {
    captions_[index(control)] = text;
    ::SetWindowTextA(controls_[index(control)], text.c_str());
}

std::string CWin32View::caption(Control control) const { return captions_[index(control)]; }

void CWin32View::set_enabled(Control control, bool enabled) {
    const HWND target = controls_[index(control)];
    // focus_ counts too, since the window may be inactive while its saved control is the one being
    // disabled.
    const bool had_focus = ::GetFocus() == target || focus_ == target;
    ::EnableWindow(target, enabled);
    if (!enabled && had_focus) {
        // Focus on a disabled control would leave the keyboard nowhere: it
        // goes to the next tab stop (Cancel while a build runs).
        focus_ = nullptr;
        move_focus(usable_focus(::GetNextDlgTabItem(window_, target, FALSE)));
    }
}

bool CWin32View::enabled(Control control) const { return ::IsWindowEnabled(controls_[index(control)]) != 0; }

// Visibility is recorded apart, so visible reports what was asked even while a parent panel is
// hidden.
void CWin32View::set_visible(Control control, bool visible) {
    visible_[index(control)] = visible;
    const HWND target = controls_[index(control)];
    const HWND focused = ::GetFocus();
    // Covers the control itself and, for a panel, any child of it, for both the live focus and the
    // saved one.
    const bool focus_inside =
        focused != nullptr && (focused == target || ::IsChild(target, focused) || focus_ == target ||
                               (focus_ != nullptr && ::IsChild(target, focus_)));
    ::ShowWindow(target, visible ? SW_SHOW : SW_HIDE);
    if (!visible && focus_inside) {
        focus_ = nullptr;  // a hidden page keeps no focus: it goes to BNext or the first tab stop
        move_focus(usable_focus(nullptr));
    }
}

bool CWin32View::visible(Control control) const { return visible_[index(control)]; }

bool CWin32View::checked(Control control) const {
    return ::SendMessageA(controls_[index(control)], BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CWin32View::set_focus(Control control) {
    move_focus(usable_focus(controls_[index(control)]));
}

// Picks the control to focus. That is the wanted one if it exists, is enabled and visible;
// otherwise BNext; otherwise the first tab stop in dialog order; else null. Before the window is
// shown nothing is visible, so the wish is returned unchanged.
HWND CWin32View::usable_focus(HWND wanted) const {
    const auto usable = [](HWND control) {
        return control != nullptr && ::IsWindow(control) && ::IsWindowEnabled(control) && ::IsWindowVisible(control);
    };
    if (usable(wanted)) {
        return wanted;
    }
    if (!::IsWindowVisible(window_)) {
        return wanted;  // not shown yet: taken as asked once it is
    }
    const HWND next = controls_[index(Control::BNext)];
    if (usable(next)) {
        return next;
    }
    const HWND first = ::GetNextDlgTabItem(window_, nullptr, FALSE);
    return usable(first) ? first : nullptr;
}

// Records the target even while the window is inactive, so WM_ACTIVATE can restore it. Only an
// active window takes the focus at once. Every move also updates the default-button border.
void CWin32View::move_focus(HWND target) {
    if (target == nullptr) {
        if (::GetActiveWindow() == window_) {
            ::SetFocus(window_);  // keys still reach the window: Esc, Enter
        }
        return;
    }
    focus_ = target;
    if (::GetActiveWindow() == window_ && ::GetFocus() != target) {
        ::SetFocus(target);
    }
    mark_default_button(target);
}

// A tab order below 0 marks a control that keyboard moves skip; a handle that is no control is no
// tab stop.
bool CWin32View::is_tab_stop(HWND control) const {
    for (std::size_t i = 0; i < control_count; ++i) {
        if (controls_[i] == control) {
            return form_->controls[i].tab_order >= 0;
        }
    }
    return false;
}

// Steps from the focused child, or from the start when focus is outside the window.
void CWin32View::next_tab_stop(bool previous) {
    const HWND focused = ::GetFocus();
    const HWND from = focused != nullptr && ::IsChild(window_, focused) ? focused : nullptr;
    const HWND next = ::GetNextDlgTabItem(window_, from, previous);
    if (next != nullptr) {
        move_focus(next);
    }
}

void CWin32View::mark_default_button(HWND focused) {
    // The focused push button takes the default border; elsewhere it is BNext's.
    const HWND default_button = focused != nullptr && is_push_button(focused) ? focused
                                                                              : controls_[index(Control::BNext)];
    // Only the three navigation buttons are restyled, each only when its type bits differ from the
    // one wanted.
    for (const Control button : {Control::BBack, Control::BNext, Control::BCancel}) {
        const HWND control = controls_[index(button)];
        const DWORD style = control == default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if ((::GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) != static_cast<LONG>(style)) {
            ::SendMessageA(control, BM_SETSTYLE, style, TRUE);
        }
    }
}

void CWin32View::set_position(Control control, int position) {
    ::SendMessageA(controls_[index(control)], PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void CWin32View::set_bar_colour(Control control, std::uint32_t colour) {
    ::SendMessageA(controls_[index(control)], PBM_SETBARCOLOR, 0, static_cast<LPARAM>(colour));
}

std::uint8_t CWin32View::font_style(Control control) const { return styles_[index(control)]; }

// Starts from the designed font and changes only the style, so family and size stay the same; the
// font comes from the cache and the control repaints.
void CWin32View::set_font_style(Control control, std::uint8_t style) {
    styles_[index(control)] = style;
    FontDescription d = form_->controls[index(control)].font;
    d.style = style;
    ::SendMessageA(controls_[index(control)], WM_SETFONT, reinterpret_cast<WPARAM>(font(d)), TRUE);
}

// Replaces all entries and refits the width; any selection goes with the old entries.
void CWin32View::set_items(Control control, const std::vector<std::string>& items) {
    const HWND list = controls_[index(control)];
    ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items) {
        ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    fit_list_width(control);
}

void CWin32View::fit_list_width(Control control) {
    // As the Qt view does it: as wide as the longest entry needs, never
    // narrower than designed, and within the panel.
    const HWND list = controls_[index(control)];
    const ControlDescription& d = form_->controls[index(control)];
    const HDC dc = ::GetDC(list);
    if (dc == nullptr) {
        return;
    }
    const HGDIOBJ old = ::SelectObject(dc, font(d.font));
    int widest = 0;
    const LRESULT count = ::SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = ::SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length == CB_ERR) {
            continue;
        }
        // One extra character for the terminating zero the control writes.
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        ::SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        SIZE size{};
        ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(length), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(list, dc);
    // The widest text plus a scroll bar's width and 8 scaled pixels.
    const int needed = widest + ::GetSystemMetrics(SM_CXVSCROLL) + scaled(8);
    // The parent's width less the list's left offset taken on both sides.
    const int room = scaled(describe(d.parent).place.width - 2 * d.place.left);
    // At least the designed width, and at most the room unless the room is narrower than the
    // design. In scaled pixels, designed 100, needed 150 and room 120 give 120.
    const int width = std::min(std::max(scaled(d.place.width), needed), std::max(room, scaled(d.place.width)));
    RECT place{};
    ::GetWindowRect(list, &place);
    ::SetWindowPos(list, nullptr, 0, 0, width, place.bottom - place.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// An index of -1 clears the selection.
void CWin32View::select_item(Control control, int index_of_item) {
    ::SendMessageA(controls_[index(control)], CB_SETCURSEL, static_cast<WPARAM>(index_of_item), 0);
}

// Empty when nothing is selected or the entry's length cannot be read.
std::string CWin32View::selected_text(Control control) const {
    const HWND list = controls_[index(control)];
    const LRESULT selected = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) {
        return {};
    }
    const LRESULT length = ::SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
    if (length == CB_ERR) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    ::SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
    // Drops the extra zero, so the string holds just the text.
    text.resize(static_cast<std::size_t>(length));
    return text;
}
