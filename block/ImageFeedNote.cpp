/*
 * Defines the one image feed note that the whole program shares.
 */
#include "block/ImageFeedNote.h"

ImageFeedNote g_imageFeedNote;
