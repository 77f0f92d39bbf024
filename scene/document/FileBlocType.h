#pragma once
// The block types of the project file, and the two answers of a header
// that cannot be used.
enum FileBlocType : int {
    FB_READ_ERROR = -2,  // the header could not be read
    FB_UNKNOWN = -1,     // header version not 1, or type above 32
    FB_VIEW = 1,
    FB_GROUP = 2,
    FB_CLOUD = 3,
    FB_MESH = 4,
    FB_PATCH_GROUP = 5,
    FB_PATCH = 6,
    FB_SET_MULTILINE = 7,
    FB_POINT = 8,
    FB_MULTILINE = 9,
    FB_SURF = 10,
    FB_MULTILINE_OLD = 11,
    FB_COLOR_SCALE = 12,
    FB_LABEL = 14,
    FB_COOR_SYS = 15,
    FB_CAD_EDGE = 25,
    FB_CAD_WIRE = 26,
    FB_CAD_FACE = 27,
    FB_CAD_SHELL = 28,
    FB_CAD_COMPOUND = 29,
    FB_VIEW_STATE = 30,
    FB_SPLIT_LAYOUT = 31,
    FB_THUMBNAIL = 32,
};
