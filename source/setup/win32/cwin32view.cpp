#include "cwin32view.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "platform.h"
#include "platform_win32.h"

namespace {

constexpr const char* window_class = "TFMainform";
constexpr const char* panel_class = "QuillonPanel";
constexpr int first_control_id = 100;
constexpr DWORD window_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

CWin32View* view_of(HWND window) {
    HWND top = ::GetAncestor(window, GA_ROOT);
    return reinterpret_cast<CWin32View*>(::GetWindowLongPtrA(top, GWLP_USERDATA));
}

// Controls are made in tab order within each parent: the dialog manager walks
// them in that order. Controls that take no tab stop come first; a panel comes
// where its first tab stop does.
int creation_rank(const FormDescription& form, const ControlDescription& d) {
    if (d.kind != ControlKind::panel) {
        return d.tab_order;
    }
    int rank = -1;
    for (std::size_t i = 0; i < control_count; ++i) {
        const ControlDescription& child = form.controls[i];
        if (child.parent == d.id && child.tab_order >= 0 && (rank < 0 || child.tab_order < rank)) {
            rank = child.tab_order;
        }
    }
    return rank;
}

}  // namespace

CWin32View::CWin32View(HINSTANCE instance) : instance_(instance) {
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

    WNDCLASSEXA panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = panel_procedure;
    panel.hInstance = instance_;
    panel.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    panel.lpszClassName = panel_class;
    ::RegisterClassExA(&panel);
}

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

HFONT CWin32View::font(const FontDescription& d) {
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

HBRUSH CWin32View::brush(std::uint32_t colour) {
    if (auto found = brushes_.find(colour); found != brushes_.end()) {
        return found->second;
    }
    const HBRUSH made = ::CreateSolidBrush(colour);
    brushes_[colour] = made;
    return made;
}

void CWin32View::create_window(const FormDescription& form, WizardEvents& events) {
    form_ = &form;
    events_ = &events;
    // The program declares itself DPI-aware: it scales its pixel layout itself.
    const HDC screen = ::GetDC(nullptr);
    dpi_ = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) {
        ::ReleaseDC(nullptr, screen);
    }
    if (dpi_ <= 0) {
        dpi_ = 96;
    }
    RECT frame{0, 0, scaled(form.client_width), scaled(form.client_height)};
    ::AdjustWindowRectEx(&frame, window_style, FALSE, WS_EX_CONTROLPARENT);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int left = work.left + std::max(0L, (work.right - work.left - width) / 2);
    const int top = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
    window_ = ::CreateWindowExA(WS_EX_CONTROLPARENT, window_class, title_.c_str(), window_style, left, top, width,
                                height, nullptr, nullptr, instance_, nullptr);
    ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font(form.font)), FALSE);

    // Parents before children; within one parent, in tab order.
    std::vector<const ControlDescription*> order;
    for (std::size_t i = 0; i < control_count; ++i) {
        order.push_back(&form.controls[i]);
    }
    std::stable_sort(order.begin(), order.end(), [&](const ControlDescription* a, const ControlDescription* b) {
        return creation_rank(form, *a) < creation_rank(form, *b);
    });
    for (bool made_one = true; made_one;) {
        made_one = false;
        for (const ControlDescription* d : order) {
            const bool parent_ready = d->parent == on_form || controls_[index(d->parent)] != nullptr;
            if (controls_[index(d->id)] == nullptr && parent_ready) {
                create_control(*d);
                made_one = true;
            }
        }
    }
}

void CWin32View::create_control(const ControlDescription& d) {
    const HWND parent = d.parent == on_form ? window_ : controls_[index(d.parent)];
    const Place& p = d.place;
    const int id = first_control_id + static_cast<int>(d.id);
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD extended = 0;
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
        style |= WS_TABSTOP | (d.id == Control::BNext ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
    case ControlKind::radio_button:
        cls = "BUTTON";
        style |= WS_TABSTOP | BS_AUTORADIOBUTTON;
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
    captions_[index(d.id)] = d.text != nullptr ? d.text : "";
    visible_[index(d.id)] = true;
    styles_[index(d.id)] = d.font.style;
    ::SendMessageA(made, WM_SETFONT, reinterpret_cast<WPARAM>(font(d.font)), FALSE);

    switch (d.kind) {
    case ControlKind::image:
        banner_ = static_cast<HBITMAP>(::LoadImageA(instance_, d.text, IMAGE_BITMAP, scaled(p.width),
                                                    scaled(p.height), LR_DEFAULTCOLOR));
        ::SendMessageA(made, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(banner_));
        break;
    case ControlKind::radio_button:
        ::SendMessageA(made, BM_SETCHECK, d.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    case ControlKind::drop_down_list:
        for (int i = 0; i < d.item_count; ++i) {
            ::SendMessageA(made, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.items[i]));
        }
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

LRESULT CWin32View::colour_of(HWND control, HDC dc) {
    for (std::size_t i = 0; i < control_count; ++i) {
        if (controls_[i] != control) {
            continue;
        }
        const ControlDescription& d = form_->controls[i];
        // The control shows its parent's background unless it has one of its own.
        std::uint32_t background = d.background;
        for (Control parent = d.parent; background == colour_parent;) {
            background = parent == on_form ? form_->background : form_->controls[index(parent)].background;
            if (parent == on_form) {
                break;
            }
            parent = form_->controls[index(parent)].parent;
        }
        ::SetTextColor(dc, d.text_colour);
        ::SetBkColor(dc, background);
        return reinterpret_cast<LRESULT>(brush(background));
    }
    return reinterpret_cast<LRESULT>(brush(form_->background));
}

LRESULT CALLBACK CWin32View::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    CWin32View* view = reinterpret_cast<CWin32View*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (view == nullptr) {
        return ::DefWindowProcA(window, message, w, l);
    }
    return view->handle(window, message, w, l);
}

LRESULT CALLBACK CWin32View::panel_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    CWin32View* view = view_of(window);
    switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // The panel's controls report to the window, which knows them all.
        if (view != nullptr) {
            return view->handle(window, message, w, l);
        }
        break;
    case WM_ERASEBKGND:
        if (view != nullptr) {
            RECT area{};
            ::GetClientRect(window, &area);
            ::FillRect(reinterpret_cast<HDC>(w), &area,
                       reinterpret_cast<HBRUSH>(view->colour_of(window, reinterpret_cast<HDC>(w))));
            return 1;
        }
        break;
    default:
        break;
    }
    return ::DefWindowProcA(window, message, w, l);
}

LRESULT CWin32View::handle(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(w);
        const int code = HIWORD(w);
        if (id == IDOK) {  // Enter outside a push button: the default button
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
            const auto control = static_cast<Control>(id - first_control_id);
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
        ::FillRect(reinterpret_cast<HDC>(w), &area, brush(form_->background));
        return 1;
    }
    case WM_CLOSE:
        close_query();
        return 0;
    case WM_DESTROY:
        closed_ = true;
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcA(window, message, w, l);
}

void CWin32View::close_query() {
    bool can_close = false;
    events_->FormCloseQuery(can_close);
    if (can_close && window_ != nullptr && ::IsWindow(window_)) {
        ::DestroyWindow(window_);
    }
}

bool CWin32View::take_dialog_message(MSG& message) {
    // Tab, arrows, Enter and Esc as in a dialog box.
    return window_ != nullptr && ::IsWindow(window_) && ::IsDialogMessageA(window_, &message);
}

void CWin32View::run() {
    events_->FormShow();
    ::ShowWindow(window_, SW_SHOW);
    ::UpdateWindow(window_);
    MSG message{};
    while (!closed_ && ::GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (!take_dialog_message(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
    }
}

void CWin32View::dispatch_pending_messages() {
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
}

int CWin32View::message_box(const std::string& text, const std::string& caption, unsigned flags) {
    const HWND owner = window_ != nullptr && ::IsWindow(window_) ? window_ : nullptr;
    return ::MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

void CWin32View::show_exception(const std::exception& error) {
    ::MessageBoxA(nullptr, error.what(), title_.c_str(), MB_OK | MB_ICONSTOP);
}

void CWin32View::request_close() {
    if (window_ != nullptr && ::IsWindow(window_)) {
        ::SendMessageA(window_, WM_CLOSE, 0, 0);
    }
}

bool CWin32View::choose_image_file(std::string& path) {
    char name[MAX_PATH] = {};
    path.copy(name, sizeof name - 1);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = "Diskette images (*.img)\0*.img\0All files (*.*)\0*.*\0";
    dialog.lpstrFile = name;
    dialog.nMaxFile = sizeof name;
    dialog.lpstrDefExt = "img";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!::GetSaveFileNameA(&dialog)) {
        return false;
    }
    path = name;
    return true;
}

void CWin32View::set_window_caption(const std::string& caption) { ::SetWindowTextA(window_, caption.c_str()); }

void CWin32View::set_caption(Control control, const std::string& text) {
    captions_[index(control)] = text;
    ::SetWindowTextA(controls_[index(control)], text.c_str());
}

std::string CWin32View::caption(Control control) const { return captions_[index(control)]; }

void CWin32View::set_enabled(Control control, bool enabled) {
    const HWND target = controls_[index(control)];
    if (!enabled && ::GetFocus() == target) {
        // Focus on a disabled control would leave the keyboard nowhere.
        ::SendMessageA(window_, WM_NEXTDLGCTL, 0, FALSE);
    }
    ::EnableWindow(target, enabled);
}

bool CWin32View::enabled(Control control) const { return ::IsWindowEnabled(controls_[index(control)]) != 0; }

void CWin32View::set_visible(Control control, bool visible) {
    visible_[index(control)] = visible;
    ::ShowWindow(controls_[index(control)], visible ? SW_SHOW : SW_HIDE);
}

bool CWin32View::visible(Control control) const { return visible_[index(control)]; }

bool CWin32View::checked(Control control) const {
    return ::SendMessageA(controls_[index(control)], BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CWin32View::set_focus(Control control) {
    ::SendMessageA(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(controls_[index(control)]), TRUE);
}

void CWin32View::set_position(Control control, int position) {
    ::SendMessageA(controls_[index(control)], PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void CWin32View::set_bar_colour(Control control, std::uint32_t colour) {
    ::SendMessageA(controls_[index(control)], PBM_SETBARCOLOR, 0, static_cast<LPARAM>(colour));
}

std::uint8_t CWin32View::font_style(Control control) const { return styles_[index(control)]; }

void CWin32View::set_font_style(Control control, std::uint8_t style) {
    styles_[index(control)] = style;
    FontDescription d = form_->controls[index(control)].font;
    d.style = style;
    ::SendMessageA(controls_[index(control)], WM_SETFONT, reinterpret_cast<WPARAM>(font(d)), TRUE);
}

void CWin32View::set_items(Control control, const std::vector<std::string>& items) {
    const HWND list = controls_[index(control)];
    ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items) {
        ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
}

void CWin32View::select_item(Control control, int index_of_item) {
    ::SendMessageA(controls_[index(control)], CB_SETCURSEL, static_cast<WPARAM>(index_of_item), 0);
}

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
    text.resize(static_cast<std::size_t>(length));
    return text;
}
