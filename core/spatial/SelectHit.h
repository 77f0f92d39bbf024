#pragma once
// SelectHit: what a selection procedure records for an element it accepts,
// and the element type of the result stores (TableCluster of SelectHit) that
// every spatial search of the library fills. The value is a distance or a
// squared distance, as the procedure that wrote it defines.

struct SelectHit {
    void* element;
    float value;
};
