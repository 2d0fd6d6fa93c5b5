#pragma once

// Ids of the main window's template, its controls and its commands.
enum ResourceId : int {
    IDD_SONFEX_DIALOG = 102,

    // Push buttons and the lists of template 102.
    IDC_ADD_FILES = 1000,
    IDC_SWF_LIST = 1001,
    IDC_MP3_LIST = 1002,
    IDC_ADD_FOLDER = 1003,
    IDC_REMOVE = 1004,
    IDC_REMOVE_ALL = 1005,
    IDC_MINIMIZE = 1008,
    IDC_CONVERT = 1010,
    IDC_CONVERT_ALL = 1011,
    IDC_ABOUT = 1015,
    IDC_CLOSE = 1016,
    IDC_OPTIONS = 1018,
    IDC_MERGE_MP3 = 1019,
    IDC_HELP = 57670,

    // Commands of the context menus, the keys and the double clicks.
    ID_OPEN_SOUND = 1006,
    ID_SAVE_SOUND_AS = 1014,
    ID_DELETE_SOUNDS = 1017,
    ID_OPEN_MOVIE = 32771,
    ID_OPEN_SOUND_FOLDER = 32777,
    ID_OPEN_MOVIE_FOLDER = 32778,
    ID_WAVES_TO_MP3 = 32779,
    ID_ALL_WAVES_TO_MP3 = 32780,
    ID_MERGE_MP3_ENTRY = 32781,
    // Beyond the original design: listening to a sound in the window.
    ID_PREVIEW_SOUND = 32782,
};
