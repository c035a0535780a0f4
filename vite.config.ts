import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

export default defineConfig({
  root: 'web',
  base: './',
  plugins: [react()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    chunkSizeWarningLimit: 2000,
  },
  test: {
    root: '.',
    include: ['web/**/*.test.ts', 'web/**/*.test.tsx'],
    environment: 'jsdom',
    setupFiles: ['web/test-setup.ts'],
    globals: true,
  },
});
