import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { Application } from './shell/Application';
import './shell/theme.css';

createRoot(document.getElementById('root') as HTMLElement).render(
  <StrictMode>
    <Application />
  </StrictMode>,
);
