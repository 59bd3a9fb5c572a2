#pragma once

#include "AccessibilityLibraries.h"
#include "FormSurface.h"

#include <oleacc.h>
#include <windows.h>

namespace rt::win32 {

// The form's client area as assistive technology sees it: the labels are no
// windows, so this object gives each label text as a child (IDs 1, 2, ... in
// table order: static text, its text as the name, its place on the screen,
// and for a report label what its number is and where it came from as the
// description), followed by the child windows, topmost first, each with its
// own object as the system makes it. Everything about the client area itself
// comes from the system's standard object. The form answers WM_GETOBJECT
// with it and announces every caption change with EVENT_OBJECT_NAMECHANGE.
class FormAccessible final : public IAccessible {
public:
    // standard: the system's own object for the client area; this object
    // keeps a reference to it.
    FormAccessible(HWND form, const FormSurface &surface, IAccessible *standard,
                   const AccessibilityLibraries &libraries);

    // The form goes away: from now on every call fails instead of reading it.
    void disconnect();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void **object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IDispatch: no type information; clients use the IAccessible methods.
    STDMETHODIMP GetTypeInfoCount(UINT *count) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo **info) override;
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override;
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override;

    // IAccessible
    STDMETHODIMP get_accParent(IDispatch **parent) override;
    STDMETHODIMP get_accChildCount(long *count) override;
    STDMETHODIMP get_accChild(VARIANT child, IDispatch **dispatch) override;
    STDMETHODIMP get_accName(VARIANT child, BSTR *name) override;
    STDMETHODIMP get_accValue(VARIANT child, BSTR *value) override;
    STDMETHODIMP get_accDescription(VARIANT child, BSTR *description) override;
    STDMETHODIMP get_accRole(VARIANT child, VARIANT *role) override;
    STDMETHODIMP get_accState(VARIANT child, VARIANT *state) override;
    STDMETHODIMP get_accHelp(VARIANT child, BSTR *help) override;
    STDMETHODIMP get_accHelpTopic(BSTR *file, VARIANT child, long *topic) override;
    STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR *shortcut) override;
    STDMETHODIMP get_accFocus(VARIANT *focus) override;
    STDMETHODIMP get_accSelection(VARIANT *selection) override;
    STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR *action) override;
    STDMETHODIMP accSelect(long flags, VARIANT child) override;
    STDMETHODIMP accLocation(long *left, long *top, long *width, long *height, VARIANT child) override;
    STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT *end) override;
    STDMETHODIMP accHitTest(long x, long y, VARIANT *child) override;
    STDMETHODIMP accDoDefaultAction(VARIANT child) override;
    STDMETHODIMP put_accName(VARIANT child, BSTR name) override;
    STDMETHODIMP put_accValue(VARIANT child, BSTR value) override;

private:
    ~FormAccessible();

    // What a child ID names: the client area itself, a label, or nothing.
    enum class Target { Self, Label, Window, Invalid };
    // What a child ID names; index: its place among the children, from 0.
    Target target(const VARIANT &child, std::size_t &index) const;
    HWND windowAt(std::size_t index) const;
    std::size_t windowCount() const;
    IAccessible *windowObject(const VARIANT &child) const;
    template <class Call> HRESULT forward(const VARIANT &child, Call call) const;
    // Answers for one child: a label here (onLabel, given its index),
    // anything else through the object that answers for it (forward).
    template <class OnLabel, class Call> HRESULT answer(const VARIANT &child, OnLabel onLabel, Call call) const;
    RECT screenRect(std::size_t label) const;

    LONG m_references = 1;
    const AccessibilityLibraries &m_libraries;
    HWND m_form;
    const FormSurface *m_surface;
    IAccessible *m_standard;
};

} // namespace rt::win32
