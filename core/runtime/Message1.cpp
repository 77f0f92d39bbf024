/*
 * Display stores the pointer itself before the call, so the callback can read m_Text from the
 * sink.
 */
#include "core/runtime/Message1.h"

Message1::Message1() : m_Text(nullptr), m_Owner(nullptr), m_Callback(nullptr) {}

Message1::Message1(void* owner, Callback callback) : m_Text(nullptr), m_Owner(owner), m_Callback(callback) {}

void Message1::Display(char* text)
{
    m_Text = text;
    if (m_Callback)
        m_Callback(*this);
}
