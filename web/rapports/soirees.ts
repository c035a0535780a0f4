// The evening rules live with the engine, so that documents read them too; the evening's figures
// and the settlements keep importing them from here.
export * from '../engine/soirees';
