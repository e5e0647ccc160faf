/*
 * Holds the one shared record, built on the first call.
 */
#include "shell/mainframe/ProjectLists.h"

CProjectLists& ProjectLists()
{
    static CProjectLists lists;
    return lists;
}
