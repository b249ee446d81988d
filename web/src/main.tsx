import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { Root } from './screens/Root';
import { askEarly } from './till/earlyList';
import './styles.css';

askEarly(window.location.hash);

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Root />
  </StrictMode>,
);
