#pragma once

// Repositories: deleting one from the tree.

class TRepository;

// Closes the editors of repository, clears it as the repository of every source
// and task, takes it out of the tree, announces it and frees it; the sources
// window follows.
void DeleteRepository(TRepository *repository);
