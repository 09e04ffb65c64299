#pragma once

// SFML's own lines on its error stream, sorted: what reports a failure (a
// font or an image that does not load) goes to stderr as it is; what only
// says the display cannot do something the program never asked for
// (vertical sync, which SFML sets on every window it opens) is left out,
// so that a start says nothing unless something is wrong.
void sortLibraryMessages();
