#include "core/cloud/FitPairs.h"

void FitPairs::Reserve(unsigned long count)
{
    for (TableSimpleOf<GPointDouble>* table : {&m_Points, &m_Targets}) {
        if (table->m_Capacity < count) {
            TableSimpleOf<GPointDouble> bigger(count);
            TableSimple::Swap(*table, bigger);
        }
        table->Empty();
    }
}
