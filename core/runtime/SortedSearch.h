#pragma once
// The bisection search of the pointer tables, shared by TableSimple and
// TableIndex. cmp(i) compares the key with element i and returns -1, 0 or 1
// (anything else is a broken comparison); is(i) tells whether element i is
// the key pointer itself.
//
// Result: 2 when the key pointer is in the table (pos = its index), 1 when
// only an equal key is (pos = one equal element), 0 when none is (pos =
// where the key would be inserted), 3 or -1 when the comparison broke
// (pos unchanged). pos may be null.
template <class Compare, class IsKey>
long VtnFindSorted(long n, Compare cmp, IsKey is, long* pos)
{
    // Among the neighbours of an equal element i, looks for the key pointer
    // forward from i + 1, then backward from i - 1, while they compare equal.
    auto scan = [&](long i, bool forward, bool backward) -> long {
        if (forward)
            for (long j = i + 1; j < n && cmp(j) == 0; ++j)
                if (is(j))
                    return j;
        if (backward)
            for (long j = i - 1; j >= 0 && cmp(j) == 0; --j)
                if (is(j))
                    return j;
        return -1;
    };
    auto found = [&](long at, long hit, long* where) {
        *where = hit >= 0 ? hit : at;
        return hit >= 0 ? 2L : 1L;
    };

    long where = 0;
    long result = 0;
    if (n > 0) {
        int r = cmp(0);
        if (r == 0) {
            result = found(0, is(0) ? 0 : scan(0, true, false), &where);
        } else if (r == 1) {
            if (n == 1) {
                where = 1;
            } else {
                r = cmp(n - 1);
                if (r == 1) {
                    where = n;
                } else if (r == 0) {
                    result = found(n - 1, is(n - 1) ? n - 1 : scan(n - 1, false, true), &where);
                } else if (r != -1) {
                    return 3;
                } else {
                    long low = 0;
                    long high = n - 1;
                    where = -1;
                    while (high - low >= 2) {
                        const long mid = (low + high) / 2;
                        r = cmp(mid);
                        if (r == -1) {
                            high = mid;
                        } else if (r == 1) {
                            low = mid;
                        } else if (r == 0) {
                            result = found(mid, is(mid) ? mid : scan(mid, true, true), &where);
                            break;
                        } else {
                            return -1;
                        }
                    }
                    if (where < 0)
                        where = high;
                }
            }
        } else if (r != -1) {
            return 3;
        }
    }
    if (pos)
        *pos = where;
    return result;
}
