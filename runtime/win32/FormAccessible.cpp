#include "FormAccessible.h"

namespace rt::win32 {

namespace {

// E_INVALIDARG for a child ID that names nothing, as the system's objects do.
constexpr HRESULT noSuchChild = E_INVALIDARG;

HRESULT disconnected()
{
    return RPC_E_DISCONNECTED;
}

void clear(VARIANT *variant)
{
    variant->vt = VT_EMPTY;
}

// What a label answers whatever label it is.
auto always(HRESULT result)
{
    return [result](std::size_t) { return result; };
}

void setChild(VARIANT *variant, std::size_t index)
{
    variant->vt = VT_I4;
    variant->lVal = static_cast<LONG>(index + 1);
}

} // namespace

FormAccessible::FormAccessible(HWND form, const FormSurface &surface, IAccessible *standard,
                               const AccessibilityLibraries &libraries)
    : m_libraries(libraries), m_form(form), m_surface(&surface), m_standard(standard)
{
    m_standard->AddRef();
}

FormAccessible::~FormAccessible()
{
    if (m_standard)
        m_standard->Release();
}

void FormAccessible::disconnect()
{
    m_form = nullptr;
    m_surface = nullptr;
    if (m_standard) {
        m_standard->Release();
        m_standard = nullptr;
    }
}

FormAccessible::Target FormAccessible::target(const VARIANT &child, std::size_t &label) const
{
    if (child.vt != VT_I4)
        return Target::Invalid;
    if (child.lVal == CHILDID_SELF)
        return Target::Self;
    if (child.lVal < 1)
        return Target::Invalid;
    label = static_cast<std::size_t>(child.lVal - 1);
    if (label < labelCount)
        return Target::Label;
    return windowAt(label - labelCount) ? Target::Window : Target::Invalid;
}

// The form's child windows (buttons and picture boxes), topmost first.
HWND FormAccessible::windowAt(std::size_t index) const
{
    HWND window = GetWindow(m_form, GW_CHILD);
    for (; window && index > 0; --index)
        window = GetWindow(window, GW_HWNDNEXT);
    return window;
}

std::size_t FormAccessible::windowCount() const
{
    std::size_t count = 0;
    for (HWND window = GetWindow(m_form, GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT))
        ++count;
    return count;
}

// The system's object for a child window, as oleacc makes it.
IAccessible *FormAccessible::windowObject(const VARIANT &child) const
{
    std::size_t index = 0;
    IAccessible *object = nullptr;
    if (target(child, index) == Target::Window)
        m_libraries.accessibleObjectFromWindow(windowAt(index - labelCount), static_cast<DWORD>(OBJID_WINDOW),
                                               __uuidof(IAccessible), reinterpret_cast<void **>(&object));
    return object;
}

// Runs a call on the object that answers for a child: the system's object
// for the client area itself, a child window's own object (as its
// CHILDID_SELF) for a window.
template <class Call> HRESULT FormAccessible::forward(const VARIANT &child, Call call) const
{
    if (child.vt == VT_I4 && child.lVal == CHILDID_SELF)
        return call(m_standard, child);
    IAccessible *object = windowObject(child);
    if (!object)
        return noSuchChild;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    const HRESULT result = call(object, self);
    object->Release();
    return result;
}

template <class OnLabel, class Call>
HRESULT FormAccessible::answer(const VARIANT &child, OnLabel onLabel, Call call) const
{
    if (!m_standard)
        return disconnected();
    std::size_t label = 0;
    switch (target(child, label)) {
    case Target::Label:
        return onLabel(label);
    case Target::Self:
    case Target::Window:
        return forward(child, call);
    case Target::Invalid:
        break;
    }
    return noSuchChild;
}

RECT FormAccessible::screenRect(std::size_t label) const
{
    RECT rect = m_surface->rect(label);
    MapWindowPoints(m_form, HWND_DESKTOP, reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

// ---- IUnknown ----------------------------------------------------------------

STDMETHODIMP FormAccessible::QueryInterface(REFIID riid, void **object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IAccessible)) {
        *object = static_cast<IAccessible *>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) FormAccessible::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

STDMETHODIMP_(ULONG) FormAccessible::Release()
{
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// ---- IDispatch ---------------------------------------------------------------

STDMETHODIMP FormAccessible::GetTypeInfoCount(UINT *count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP FormAccessible::GetTypeInfo(UINT, LCID, ITypeInfo **info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP FormAccessible::GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *)
{
    return E_NOTIMPL;
}

STDMETHODIMP FormAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *)
{
    return E_NOTIMPL;
}

// ---- IAccessible -------------------------------------------------------------

STDMETHODIMP FormAccessible::get_accParent(IDispatch **parent)
{
    if (!m_standard)
        return disconnected();
    return m_standard->get_accParent(parent);
}

STDMETHODIMP FormAccessible::get_accChildCount(long *count)
{
    if (!count)
        return E_POINTER;
    if (!m_standard)
        return disconnected();
    *count = static_cast<long>(labelCount + windowCount());
    return S_OK;
}

// Labels are simple elements: no object of their own; a window has its own.
STDMETHODIMP FormAccessible::get_accChild(VARIANT child, IDispatch **dispatch)
{
    if (!dispatch)
        return E_POINTER;
    *dispatch = nullptr;
    if (!m_standard)
        return disconnected();
    std::size_t label = 0;
    switch (target(child, label)) {
    case Target::Label:
        return S_FALSE;
    case Target::Self:
        return m_standard->get_accChild(child, dispatch);
    case Target::Window:
        if (IAccessible *object = windowObject(child)) {
            *dispatch = object; // an IAccessible is an IDispatch; the reference goes to the caller
            return S_OK;
        }
        break;
    case Target::Invalid:
        break;
    }
    return noSuchChild;
}

STDMETHODIMP FormAccessible::get_accName(VARIANT child, BSTR *name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    return answer(
        child,
        [&](std::size_t label) {
            const std::wstring &text = m_surface->text(label);
            *name = m_libraries.sysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            return *name ? S_OK : E_OUTOFMEMORY;
        },
        [&](IAccessible *object, VARIANT self) { return object->get_accName(self, name); });
}

STDMETHODIMP FormAccessible::get_accValue(VARIANT child, BSTR *value)
{
    if (!value)
        return E_POINTER;
    *value = nullptr;
    // static text has a name, no value
    return answer(child, always(DISP_E_MEMBERNOTFOUND),
                  [&](IAccessible *object, VARIANT self) { return object->get_accValue(self, value); });
}

STDMETHODIMP FormAccessible::get_accDescription(VARIANT child, BSTR *description)
{
    if (!description)
        return E_POINTER;
    *description = nullptr;
    return answer(
        child,
        [&](std::size_t label) {
            const std::wstring &text = m_surface->description(label);
            if (text.empty())
                return S_FALSE;
            *description = m_libraries.sysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            return *description ? S_OK : E_OUTOFMEMORY;
        },
        [&](IAccessible *object, VARIANT self) { return object->get_accDescription(self, description); });
}

STDMETHODIMP FormAccessible::get_accRole(VARIANT child, VARIANT *role)
{
    if (!role)
        return E_POINTER;
    clear(role);
    return answer(
        child,
        [&](std::size_t) {
            role->vt = VT_I4;
            role->lVal = ROLE_SYSTEM_STATICTEXT;
            return S_OK;
        },
        [&](IAccessible *object, VARIANT self) { return object->get_accRole(self, role); });
}

STDMETHODIMP FormAccessible::get_accState(VARIANT child, VARIANT *state)
{
    if (!state)
        return E_POINTER;
    clear(state);
    return answer(
        child,
        [&](std::size_t) {
            state->vt = VT_I4;
            state->lVal = STATE_SYSTEM_READONLY | (IsWindowVisible(m_form) ? 0 : STATE_SYSTEM_INVISIBLE);
            return S_OK;
        },
        [&](IAccessible *object, VARIANT self) { return object->get_accState(self, state); });
}

STDMETHODIMP FormAccessible::get_accHelp(VARIANT child, BSTR *help)
{
    if (!help)
        return E_POINTER;
    *help = nullptr;
    if (!m_standard)
        return disconnected();
    std::size_t label = 0;
    return target(child, label) == Target::Invalid ? noSuchChild : S_FALSE;
}

STDMETHODIMP FormAccessible::get_accHelpTopic(BSTR *file, VARIANT, long *topic)
{
    if (file)
        *file = nullptr;
    if (topic)
        *topic = 0;
    return m_standard ? S_FALSE : disconnected();
}

STDMETHODIMP FormAccessible::get_accKeyboardShortcut(VARIANT child, BSTR *shortcut)
{
    if (!shortcut)
        return E_POINTER;
    *shortcut = nullptr;
    return answer(child, always(S_FALSE),
                  [&](IAccessible *object, VARIANT self) { return object->get_accKeyboardShortcut(self, shortcut); });
}

// Labels never take the focus: what has it is a window with an object of its own.
STDMETHODIMP FormAccessible::get_accFocus(VARIANT *focus)
{
    if (!m_standard)
        return disconnected();
    return m_standard->get_accFocus(focus);
}

STDMETHODIMP FormAccessible::get_accSelection(VARIANT *selection)
{
    if (!m_standard)
        return disconnected();
    return m_standard->get_accSelection(selection);
}

STDMETHODIMP FormAccessible::get_accDefaultAction(VARIANT child, BSTR *action)
{
    if (!action)
        return E_POINTER;
    *action = nullptr;
    return answer(child, always(S_FALSE),
                  [&](IAccessible *object, VARIANT self) { return object->get_accDefaultAction(self, action); });
}

STDMETHODIMP FormAccessible::accSelect(long flags, VARIANT child)
{
    return answer(child, always(S_FALSE),
                  [&](IAccessible *object, VARIANT self) { return object->accSelect(flags, self); });
}

STDMETHODIMP FormAccessible::accLocation(long *left, long *top, long *width, long *height, VARIANT child)
{
    if (!left || !top || !width || !height)
        return E_POINTER;
    return answer(
        child,
        [&](std::size_t label) {
            const RECT rect = screenRect(label);
            *left = rect.left;
            *top = rect.top;
            *width = rect.right - rect.left;
            *height = rect.bottom - rect.top;
            return S_OK;
        },
        [&](IAccessible *object, VARIANT self) { return object->accLocation(left, top, width, height, self); });
}

// Through the children in their order: the labels, then the windows.
STDMETHODIMP FormAccessible::accNavigate(long direction, VARIANT start, VARIANT *end)
{
    if (!end)
        return E_POINTER;
    clear(end);
    if (!m_standard)
        return disconnected();
    const std::size_t count = labelCount + windowCount();
    std::size_t index = 0;
    switch (target(start, index)) {
    case Target::Self:
        if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
            setChild(end, direction == NAVDIR_FIRSTCHILD ? 0 : count - 1);
            return S_OK;
        }
        return m_standard->accNavigate(direction, start, end);
    case Target::Label:
    case Target::Window:
        if (direction == NAVDIR_NEXT && index + 1 < count) {
            setChild(end, index + 1);
            return S_OK;
        }
        if (direction == NAVDIR_PREVIOUS && index > 0) {
            setChild(end, index - 1);
            return S_OK;
        }
        return S_FALSE;
    case Target::Invalid:
        break;
    }
    return noSuchChild;
}

// The topmost label under the point, else whatever the system finds there.
STDMETHODIMP FormAccessible::accHitTest(long x, long y, VARIANT *child)
{
    if (!child)
        return E_POINTER;
    clear(child);
    if (!m_standard)
        return disconnected();
    const POINT point{x, y};
    HWND below = WindowFromPoint(point);
    if (below == m_form) {
        for (std::size_t label = 0; label < labelCount; ++label) {
            const RECT rect = screenRect(label);
            if (PtInRect(&rect, point)) {
                setChild(child, label);
                return S_OK;
            }
        }
    }
    return m_standard->accHitTest(x, y, child);
}

STDMETHODIMP FormAccessible::accDoDefaultAction(VARIANT child)
{
    return answer(child, always(DISP_E_MEMBERNOTFOUND),
                  [&](IAccessible *object, VARIANT self) { return object->accDoDefaultAction(self); });
}

STDMETHODIMP FormAccessible::put_accName(VARIANT, BSTR)
{
    return E_NOTIMPL;
}

STDMETHODIMP FormAccessible::put_accValue(VARIANT, BSTR)
{
    return E_NOTIMPL;
}

} // namespace rt::win32
