// libosmextension.so is built from the client core; this unit only gives the
// shared library a translation unit of its own. Loading the library needs no
// start-up work: the connection state is made on first use.
