/*
 * Gives every caller the same list object, built on first use.
 */
#include "shell/ProjectLists.h"

CProjectLists& ProjectLists()
{
    static CProjectLists lists;
    return lists;
}
