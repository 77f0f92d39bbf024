#pragma once
// Scope guards of the polyline file readers and writers: the open file is
// closed on every path, and a table being read is deleted with its polylines
// unless it is handed to the caller.
#include <cstdio>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/TableSimple.h"

struct PolylineFileCloser {
    FILE* file;
    ~PolylineFileCloser()
    {
        if (file)
            std::fclose(file);
    }
    // Closes the file now; false when the close failed (a write not flushed).
    bool Close()
    {
        FILE* f = file;
        file = nullptr;
        return std::fclose(f) == 0;
    }
};

struct PolylineTableHolder {
    TableSimpleOf<GMultiLine>* table = new TableSimpleOf<GMultiLine>;
    ~PolylineTableHolder() { GMultiLine::DestroyTable(table, 1); }
    TableSimpleOf<GMultiLine>* Release()
    {
        TableSimpleOf<GMultiLine>* t = table;
        table = nullptr;
        return t;
    }
};
