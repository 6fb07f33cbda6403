#pragma once
// Internal to the platform layer: what graph.cpp tells the movie graphs.
// Brings a playing movie graph to its due frame before a draw (nothing for other graphs).
void movie_before_draw(int graph);
// The graph was deleted / every graph was deleted: the movies behind them are freed.
void movie_graph_deleted(int graph);
void movie_all_graphs_deleted();
