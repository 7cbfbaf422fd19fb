/* The code that every start and exit of a program that loads the C library
 * runs outside its own functions: the loader calls .init and, at exit,
 * .fini, and every call into the C library goes through .plt. The linker
 * puts them after all of .text, a page fault of their own away from the
 * start-up code that the ordering file puts at its start; placed before it,
 * they share its first pages. */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
  .plt : { *(.plt) }
} INSERT BEFORE .text;
