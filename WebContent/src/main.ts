import './index.css'
import { startApplication } from './bootstrap'

void startApplication()
